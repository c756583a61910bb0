// The request frames.
#include "modbus/modbus.h"
#include "modbus/modbusCRC.h"

// Fills eight bytes of frame, which must hold them. Address and word go high byte first and keep
// only their low 16 bits: address 0x1234 goes out as 0x12, 0x34.
void BuildRequestFrame(unsigned char *frame, int functionCode, int address, int word) {
    frame[0] = MODBUS_SLAVE_ADDRESS;
    frame[1] = static_cast<unsigned char>(functionCode);
    frame[2] = static_cast<unsigned char>((address >> 8) & 0xFF);
    frame[3] = static_cast<unsigned char>(address & 0xFF);
    frame[4] = static_cast<unsigned char>((word >> 8) & 0xFF);
    frame[5] = static_cast<unsigned char>(word & 0xFF);
    uint16_t check = modrtuChecksum(frame, 6);
    // modrtuChecksum keeps the register's low-order byte in its upper half, so the CRC's low-order
    // byte goes out first.
    frame[6] = static_cast<unsigned char>(check >> 8);
    frame[7] = static_cast<unsigned char>(check & 0xFF);
}
