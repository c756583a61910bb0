/*
 * Forwards the system's frame functions to the one link that TheLink returns, so sending,
 * receiving, frame building and the password write all act on the same port, buffers and line
 * state.
 */
#include "serial/rs232.h"

#include "platform/userint.h"
#include "registers/dataitem.h"
#include "serial/link.h"

#include <cstdio>
#include <cstdlib>

void RS232Send() {
    TheLink().transmitStep();
}

void RS232Rec() {
    TheLink().receiveStep();
}

void modbus_package(uint16_t data, int address, unsigned char functionCode, int quantity) {
    TheLink().buildRequest(data, address, functionCode, quantity);
}

int send_1frame(int functionCode, int address, int value) {
    return TheLink().writeSingleFrame(functionCode, address, value);
}

// Function 6 writes the password record's value to its address; the request the link notes for it
// keeps only the low 16 bits.
int SendCommunicationPassword() {
    return send_1frame(6, communication_password_hci.address,
                       static_cast<int>(communication_password_hci.value));
}

void ErrorCheck(const char *text, int code) {
    char message[256];
    std::snprintf(message, sizeof message, "%s (Error = %d).\n\nQuit? ", text, code);
    MessagePopup("ErrorCheck", message);
    std::exit(-1);
}
