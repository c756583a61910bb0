/*
 * Opens the master end of a new pseudo-terminal and names the device at its other end, puts a
 * terminal into raw mode, and reads back the line settings set on it. MakeRaw and LineSettingsSet
 * both take the descriptor that OpenPseudoTerminal returns.
 */
#include "pty.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <utility>

int OpenPseudoTerminal(std::string *devicePath, std::string *error) {
    int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The checks short-circuit, so grantpt and unlockpt run only on a valid descriptor, and errno
    // still holds the error from whichever call failed.
    if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0) {
        *error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return -1;
    }
    char name[128];
    // ptsname_r fails instead of truncating when the device name does not fit the 128-byte buffer.
    if (ptsname_r(fd, name, sizeof name) != 0) {
        *error = "cannot name the pseudo-terminal";
        close(fd);
        return -1;
    }
    *devicePath = name;
    // The master end becomes non-blocking only after it has been named, so reads with nothing
    // waiting return EAGAIN instead of stalling the caller.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

void MakeRaw(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        // TCSANOW applies the raw settings at once; a failure from tcgetattr or tcsetattr leaves
        // the terminal as it was, and nothing is reported.
        tcsetattr(fd, TCSANOW, &tio);
    }
}

std::string LineSettingsSet(int fd) {
    termios tio{};
    if (fd < 0 || tcgetattr(fd, &tio) != 0)
        return "unknown";
    const std::pair<speed_t, const char *> speeds[] = {
        {B1200, "1200"},   {B2400, "2400"},   {B4800, "4800"},   {B9600, "9600"},
        {B19200, "19200"}, {B38400, "38400"}, {B57600, "57600"}, {B115200, "115200"}};
    std::string baud = "another rate";
    // Only the output speed is compared; a rate not in the table stays "another rate".
    for (const auto &[speed, name] : speeds)
        if (cfgetospeed(&tio) == speed)
            baud = name;
    // Any size other than CS7 or CS8 is reported as 5 bits.
    int bits = (tio.c_cflag & CSIZE) == CS7 ? 7 : (tio.c_cflag & CSIZE) == CS8 ? 8 : 5;
    // No parity: a pseudo-terminal clears it from every setting it is given.
    return baud + " baud, " + std::to_string(bits) + " data bits, " +
           ((tio.c_cflag & CSTOPB) ? "2 stop bits" : "1 stop bit");
}
