// The frame functions the system names, as thin entry points onto the link (serial/link.h),
// which owns the port, the buffers and the line state.
#pragma once

#include <cstdint>

// Builds and writes at most one request: a pending write, a pending table read, or the
// standing live-data poll (queued requests between the writes and the reads).
void RS232Send();
// Gathers reply bytes without waiting, decides when a reply is complete (200 ms of
// silence) or lost (2000 ms), decodes it and blinks the receive lamp.
void RS232Rec();
// Builds a request in the link's transmit buffer: a write (value, address, 6, 0) or a
// read (0, address, 3, count). Sends nothing.
void modbus_package(uint16_t data, int address, unsigned char functionCode, int quantity);
// Builds the 8-byte write frame and writes it to the open port at once (the communication
// thread). 0 on success; -1 after showing "Port not open! " or "Com write failed 11! ".
int send_1frame(int functionCode, int address, int value);
// The communication-password write: send_1frame with the password record.
int SendCommunicationPassword();

// Shows a fatal serial error and ends the program with status -1.
[[noreturn]] void ErrorCheck(const char *text, int code);
