// The 8-byte request layout shared by the frame builders.
#pragma once

#include "modbus/modbusCRC.h"

// slave 1, function, address (2 bytes), word (2 bytes), CRC low-order byte first.
void BuildRequestFrame(unsigned char *frame, int functionCode, int address, int word);
