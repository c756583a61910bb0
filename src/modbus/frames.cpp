// The frame buffers and the request frames.
#include "modbus/modbus.h"

#include "frame_layout.h"

unsigned char modbus_tx_buffer[MODBUS_BUFFER_SIZE];
int modbus_tx_frame_byte_num = 0;
unsigned char modbus_rx_buffer[MODBUS_BUFFER_SIZE];
std::atomic<int> tx_package_flag_send{0};
std::atomic<int> hci_commnication_enable_3421{0};
std::mutex modbus_tx_mutex;

void BuildRequestFrame(unsigned char *frame, int functionCode, int address, int word) {
    frame[0] = MODBUS_SLAVE_ADDRESS;
    frame[1] = static_cast<unsigned char>(functionCode);
    frame[2] = static_cast<unsigned char>((address >> 8) & 0xFF);
    frame[3] = static_cast<unsigned char>(address & 0xFF);
    frame[4] = static_cast<unsigned char>((word >> 8) & 0xFF);
    frame[5] = static_cast<unsigned char>(word & 0xFF);
    uint16_t check = modrtuChecksum(frame, 6);
    frame[6] = static_cast<unsigned char>(check >> 8);
    frame[7] = static_cast<unsigned char>(check & 0xFF);
}

void modbus_package(uint16_t data, int address, unsigned char functionCode, int quantity) {
    std::lock_guard<std::mutex> lock(modbus_tx_mutex);
    BuildRequestFrame(modbus_tx_buffer, functionCode, address, functionCode == 3 ? quantity : data);
    modbus_tx_frame_byte_num = 8;
}
