// The client's side of RFC 2217 (Telnet with COM-port control) over a connected socket:
// the Telnet options negotiated (binary both ways, no go-ahead, COM-port control), the
// line set on the server and each of its answers checked; then the data stream, Telnet's
// commands taken out of what comes and its escape (0xFF doubled) put into what goes.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

class TelnetComPort {
  public:
    // Negotiates and sets the line on the server, waiting up to timeoutMs for its answers:
    // RS232_OK, or RS232_ERR_BAD_SETTING / RS232_ERR_NO_ANSWER / RS232_ERR_IO with why.
    int start(int fd, long baud, int parity, int dataBits, int stopBits, int timeoutMs,
              std::string *why);
    // The data in count bytes received, in place (Telnet commands taken out and answered
    // on fd): how many data bytes are left.
    int takeData(int fd, unsigned char *bytes, int count);
    // The bytes to send for count data bytes.
    static std::string escaped(const char *data, int count);

  private:
    enum class State { Data, Command, Option, Sub, SubCommand };
    void option(int fd, unsigned char verb, unsigned char option);
    void subnegotiation();

    State state_ = State::Data;
    unsigned char verb_ = 0;
    std::vector<unsigned char> sub_;
    std::set<unsigned char> ours_;   // options we do (asked or agreed)
    std::set<unsigned char> theirs_; // options the server does for us
    std::map<int, long> answers_;    // COM-port answers by their code (101: the baud rate, ...)
    bool refused_ = false;           // the server will not do COM-port control
};
