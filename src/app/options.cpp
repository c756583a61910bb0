/*
 * Turns the command line into AppOptions, argument by argument from argv[1]. It stops at the first
 * argument it does not know and returns false with a message in error; options set before that
 * point stay set. An empty command line returns true with the defaults.
 */
#include "app/options.h"

#include <cstring>

bool ParseOptions(int argc, char *argv[], AppOptions *options, std::string *error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--port" || arg == "-p") {
            // The device must follow as its own, non-empty argument; "--port" at the end, or
            // "--port ''", is refused.
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                *error = arg + " needs a device, for example --port /dev/ttyUSB0";
                return false;
            }
            // The pre-increment consumes the device, so the loop does not read it again as an
            // option.
            options->ports.push_back(argv[++i]);
        } else if (arg.rfind("--port=", 0) == 0 && arg.size() > 7) {
            // The 7 characters of "--port=" are dropped, so "--port=/dev/ttyS1" gives
            // "/dev/ttyS1". A bare "--port=" fails the size test and ends up as an unknown option.
            options->ports.push_back(arg.substr(7));
        } else if (arg == "--connect") {
            options->connect = true;
        } else if (arg == "--demo") {
            options->demo = true;
        } else if (arg == "--help" || arg == "-h") {
            options->help = true;
        } else {
            *error = "unknown option: " + arg;
            // Anything unmatched ends parsing at once; later arguments are not looked at.
            return false;
        }
    }
    return true;
}

// Returns a string literal, so the pointer stays valid for the whole run and must not be freed.
const char *UsageText() {
    return "Usage: qentool [--port DEVICE]... [--connect] [--demo]\n"
           "\n"
           "Service and configuration tool for the motor controller (Modbus RTU,\n"
           "slave 1, 19200 baud, 8 data bits, odd parity, 1 stop bit).\n"
           "\n"
           "  --port DEVICE  offer DEVICE (e.g. /dev/ttyUSB0) in \"COM SELECT\", before the\n"
           "                 serial devices found on the system; repeatable, the first\n"
           "                 is selected\n"
           "  --connect      once the window is up, open the selected port as\n"
           "                 \"Configure\" does\n"
           "  --demo         start the controller simulator (qensim, beside this\n"
           "                 program), select its device and connect; the simulator\n"
           "                 stops when qentool ends\n"
           "  --help         show this text\n";
}
