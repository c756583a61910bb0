// Modbus RTU request frames and response decoding (master, slave 1, functions 3 and 6).
#pragma once

#include "registers/dataitem.h"

#include <atomic>
#include <cstdint>
#include <mutex>

constexpr int MODBUS_BUFFER_SIZE = 200;
constexpr int MODBUS_SLAVE_ADDRESS = 1;

extern unsigned char modbus_tx_buffer[MODBUS_BUFFER_SIZE]; // the request last built
extern int modbus_tx_frame_byte_num;                       // its length, CRC included
extern unsigned char modbus_rx_buffer[MODBUS_BUFFER_SIZE]; // the response being assembled
extern std::atomic<int> tx_package_flag_send;              // a single frame went out (lamp)
extern std::atomic<int> hci_commnication_enable_3421;      // the controller took the password

// Held while a frame is built into modbus_tx_buffer and written, so frames built on
// different threads never mix their bytes.
extern std::mutex modbus_tx_mutex;

// Builds a request in modbus_tx_buffer: a write (value, address, 6, 0) or a read
// (0, address, 3, count). Sends nothing.
void modbus_package(uint16_t data, int address, unsigned char functionCode, int quantity);

// Builds the 8-byte write frame and writes it to the open port at once. 0 on success;
// -1 after showing "Port not open! " or "Com write failed 11! ".
int send_1frame(int functionCode, int address, int value);
// The communication-password write: send_1frame with the password record.
int SendCommunicationPassword();

// Result codes of modbus_unpackage.
constexpr int UNPACK_READ_STORED = 1;       // read reply: values stored
constexpr int UNPACK_PASSWORD_ACCEPTED = 0; // the password write was echoed
constexpr int UNPACK_OTHER_SLAVE = -1;      // another slave address
constexpr int UNPACK_OTHER_FUNCTION = -2;   // another function, or an unknown exception
constexpr int UNPACK_BAD_CRC = -3;          // bad CRC, or fewer bytes than expected
constexpr int UNPACK_WRITE_ECHOED = -4;     // an ordinary write was echoed
constexpr int UNPACK_ILLEGAL_FUNCTION = -5; // exception code 1
constexpr int UNPACK_ILLEGAL_ADDRESS = -6;  // exception code 2
constexpr int UNPACK_ILLEGAL_VALUE = -7;    // exception code 3
constexpr int UNPACK_DEVICE_FAILURE = -8;   // exception code 4
constexpr int UNPACK_NO_TABLE = -9;         // no table at the read's start address

// Decodes response (length bytes received) against request, storing read data into the
// register tables. Returns one of the result codes above.
int modbus_unpackage(const unsigned char *response, int length, const unsigned char *request);
// The length a reply to request must have, judged from its first count bytes: 5 for an
// exception, the request's own reply length for its function (any slave address), 0 when
// the bytes tell nothing of it (another function), REPLY_LENGTH_NOT_YET_KNOWN while fewer
// than two bytes have come.
constexpr int REPLY_LENGTH_NOT_YET_KNOWN = -1;
int ExpectedReplyLength(const unsigned char *request, const unsigned char *reply, int count);
// What a result code means, in words ("exception 2: illegal data address").
const char *UnpackResultText(int code);

// Index of the first of count records of table whose address is address, or -1.
int getIndex(const DataItem *table, int count, int address);
