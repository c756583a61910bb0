// The single frame written outside the transmit step: the communication password.
#include "journal/link_journal.h"
#include "modbus/link.h"
#include "modbus/modbus.h"
#include "platform/rs232lib.h"
#include "platform/userint.h"

#include "frame_layout.h"

// The frame is built and written under modbus_tx_mutex, so no other writer of modbus_tx_buffer can
// change it in between. Returns 0 once all eight bytes are written, and -1 when the port is not
// open or the write falls short.
int send_1frame(int functionCode, int address, int value) {
    if (comConfigure_success_flag != 1) {
        MessagePopup("Error", "Port not open! ");
        return -1;
    }
    int written;
    {
        std::lock_guard<std::mutex> lock(modbus_tx_mutex);
        BuildRequestFrame(modbus_tx_buffer, functionCode, address, value);
        FlushInQ(active_comselect); // stale bytes must not pass for the echo
        written = ComWrt(active_comselect, reinterpret_cast<const char *>(modbus_tx_buffer), 8);
    }
    // A short write journals the error and the lost port, then marks the port closed with
    // comConfigure_success_flag 0 before the popup.
    if (written != 8) {
        JournalWriteError(modbus_tx_buffer);
        JournalPortLost(SerialDeviceForPort(active_comselect));
        FlushInQ(active_comselect);
        comConfigure_success_flag = 0;
        MessagePopup("Error", "Com write failed 11! ");
        return -1;
    }
    JournalRequest(modbus_tx_buffer);
    tx_package_flag_send = 1;
    return 0;
}

int SendCommunicationPassword() {
    // Function 6 writes one register: the password record's value, cut to an int.
    return send_1frame(6, communication_password_hci.address,
                       static_cast<int>(communication_password_hci.value));
}
