// What became of a reply: the decoder's result codes (their values are the system's own),
// plus the line's own verdict, and what each means in words. Every layer that looks at a
// reply's fate (the link, the journal, the tools) uses these names.
#pragma once

enum UnpackResult : int {
    UNPACK_READ_STORED = 1,       // read reply: values stored
    UNPACK_PASSWORD_ACCEPTED = 0, // the password write was echoed
    UNPACK_OTHER_SLAVE = -1,      // another slave address
    UNPACK_OTHER_FUNCTION = -2,   // another function, or an unknown exception
    UNPACK_BAD_CRC = -3,          // bad CRC, or fewer bytes than expected
    UNPACK_WRITE_ECHOED = -4,     // an ordinary write was echoed
    UNPACK_ILLEGAL_FUNCTION = -5, // exception code 1
    UNPACK_ILLEGAL_ADDRESS = -6,  // exception code 2
    UNPACK_ILLEGAL_VALUE = -7,    // exception code 3
    UNPACK_DEVICE_FAILURE = -8,   // exception code 4
    UNPACK_NO_TABLE = -9,         // no table at the read's start address
    // Not the decoder's: the line reported a parity error in the reply, which is spoiled
    // whatever its CRC says.
    REPLY_PARITY_ERROR = -100,
    // Not the decoder's either: a field of the reply that the decoder does not look at
    // disagrees with what was asked. Held to where the tools set the rules (their own
    // requests, fast live data), where the reply is then spoiled and nothing stored.
    REPLY_BYTE_COUNT_WRONG = -101, // a read reply's byte count is not twice the registers asked
    REPLY_ECHO_DIFFERS = -102,     // a write's echo names another register or value
};

// "exception 3: illegal data value", "CRC error or incomplete reply", ...
const char *UnpackResultText(int result);
// The meaning alone, without "exception N: ": "illegal data value".
const char *ResultMeaning(int result);

// The controller took the request: a read stored, a write or the password echoed.
bool IsAcceptedResult(int result);
// The controller answered with an exception (codes 1 to 4).
bool IsExceptionResult(int result);
// The exception code (1 to 4) of an exception result, 0 for any other result.
int ExceptionCodeOf(int result);
