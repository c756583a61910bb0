// Modbus RTU request frames and response decoding (master, slave 1, functions 3 and 6).
// No port and no link state here: the link (serial/link.h) owns the buffers these work on.
#pragma once

#include "protocol/frame_view.h"
#include "protocol/results.h"
#include "registers/dataitem.h"

#include <cstdint>

constexpr int MODBUS_BUFFER_SIZE = 200;

// An 8-byte request into frame: slave 1, the function, the address and one word (the
// register count of a read, the value of a write), then the CRC.
void BuildRequestFrame(unsigned char *frame, int functionCode, int address, int word);

// Decodes response (length bytes received) against request, storing read data into the
// register tables. Returns one of the UnpackResult codes.
int modbus_unpackage(const unsigned char *response, int length, const unsigned char *request);
// The fields of a reply that modbus_unpackage does not hold to its request: a read reply's
// byte count, a write echo's address and value, an exception reply's CRC. 0 when they are
// what was asked (or the decoder refuses the reply anyway); else REPLY_BYTE_COUNT_WRONG,
// REPLY_ECHO_DIFFERS or UNPACK_BAD_CRC.
int ReplyFieldsCheck(const unsigned char *response, int length, const unsigned char *request);

// The length a reply to request must have, judged from its first count bytes: 5 for an
// exception, the request's own reply length for its function (any slave address), 0 when
// the bytes tell nothing of it (another function), REPLY_LENGTH_NOT_YET_KNOWN while fewer
// than two bytes have come.
constexpr int REPLY_LENGTH_NOT_YET_KNOWN = -1;
int ExpectedReplyLength(const unsigned char *request, const unsigned char *reply, int count);

// Index of the first of count records of table whose address is address, or -1.
int getIndex(const DataItem *table, int count, int address);
