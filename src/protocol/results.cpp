/*
 * Turns result codes into text and sorts them into accepted, exception and other results.
 * ResultMeaning reuses UnpackResultText's strings by cutting at the first ": ", so the two never
 * drift apart.
 */
#include "protocol/results.h"

#include <cstring>

const char *UnpackResultText(int result) {
    switch (result) {
    case UNPACK_READ_STORED:
        return "read reply accepted";
    case UNPACK_PASSWORD_ACCEPTED:
        return "password accepted";
    case UNPACK_OTHER_SLAVE:
        return "reply from another slave";
    case UNPACK_OTHER_FUNCTION:
        return "reply to another function";
    case UNPACK_BAD_CRC:
        return "CRC error or incomplete reply";
    case UNPACK_WRITE_ECHOED:
        return "write echoed";
    case UNPACK_ILLEGAL_FUNCTION:
        return "exception 1: illegal function";
    case UNPACK_ILLEGAL_ADDRESS:
        return "exception 2: illegal data address";
    case UNPACK_ILLEGAL_VALUE:
        return "exception 3: illegal data value";
    case UNPACK_DEVICE_FAILURE:
        return "exception 4: slave device failure";
    case UNPACK_NO_TABLE:
        return "no register table at that address";
    case REPLY_PARITY_ERROR:
        return "parity error on the line";
    case REPLY_BYTE_COUNT_WRONG:
        return "byte count differs from the registers asked for";
    case REPLY_ECHO_DIFFERS:
        return "write echo differs from the request";
    // Any value outside the listed codes lands here, including the unused ones between -9 and
    // -100.
    default:
        return "unknown result";
    }
}

// Only the four exception texts contain ": ", so only they are shortened; "CRC error or incomplete
// reply" comes back whole.
const char *ResultMeaning(int result) {
    const char *text = UnpackResultText(result);
    const char *colon = std::strstr(text, ": ");
    return colon ? colon + 2 : text;
}

bool IsAcceptedResult(int result) {
    return result == UNPACK_READ_STORED || result == UNPACK_PASSWORD_ACCEPTED ||
           result == UNPACK_WRITE_ECHOED;
}

// The exception codes run downward from -5 (code 1) to -8 (code 4), which is why the upper bound
// comes first.
bool IsExceptionResult(int result) {
    return result <= UNPACK_ILLEGAL_FUNCTION && result >= UNPACK_DEVICE_FAILURE;
}

// Worked: UNPACK_ILLEGAL_VALUE is -7, and -5 - (-7) + 1 gives exception code 3.
int ExceptionCodeOf(int result) {
    return IsExceptionResult(result) ? UNPACK_ILLEGAL_FUNCTION - result + 1 : 0;
}
