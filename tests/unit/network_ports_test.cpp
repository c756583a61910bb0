// Network ports' own parts: the address as typed, and the Telnet COM-port client's stream
// (commands taken out wherever a read splits them, 0xFF escaped, the line's answers checked).
#include "platform/network_ports.h"
#include "platform/rs232lib.h"
#include "platform/telnet_com_port.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

TEST(NetworkAddress, TakesHostAndPortAndSaysWhatIsWrong) {
    struct Case {
        const char *device;
        NetworkKind kind;
        const char *host;
        const char *service;
        const char *why; // a part of what is said, for a refused one
    };
    const Case cases[] = {
        {"tcp://bench-pi:4001", NetworkKind::Raw, "bench-pi", "4001", ""},
        {"rfc2217://192.168.1.20:2217", NetworkKind::Rfc2217, "192.168.1.20", "2217", ""},
        {"tcp://[::1]:4001", NetworkKind::Raw, "::1", "4001", ""},
        {"/dev/ttyUSB0", NetworkKind::None, "", "", ""},
        {"tcp://bench-pi", NetworkKind::None, "", "", "write it as tcp://HOST:PORT"},
        {"tcp://:4001", NetworkKind::None, "", "", "write it as tcp://HOST:PORT"},
        {"rfc2217://bench:0", NetworkKind::None, "", "", "rfc2217://HOST:PORT, for example"},
        {"tcp://bench:65536", NetworkKind::None, "", "", "HOST:PORT"},
        {"tcp://bench:http", NetworkKind::None, "", "", "HOST:PORT"},
        {"tcp://[::1]4001", NetworkKind::None, "", "", "HOST:PORT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        std::string why;
        NetworkAddress a = ParseNetworkAddress(c.device, &why);
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.host, c.host);
        EXPECT_EQ(a.service, c.service);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_EQ(IsNetworkPort(c.device), std::string(c.device).find("://") != std::string::npos);
    }
}

using Bytes = std::vector<unsigned char>;

std::string readAll(int fd) {
    std::string got;
    char buffer[256];
    ssize_t n;
    while ((n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
        got.append(buffer, static_cast<size_t>(n));
    return got;
}

// The same stream of data and commands, split at every place a read could split it.
TEST(TelnetComPort, DataComesOutWhereverAReadSplitsTheCommands) {
    const Bytes stream = {0x01, 0xFF, 0xFF, 0x02,                   // data, an escaped 0xFF
                          0xFF, 0xFB, 0x03,                         // WILL suppress go-ahead
                          0xFF, 0xFA, 0x2C, 0x6B, 0x30, 0xFF, 0xF0, // a line-state notice
                          0x03, 0xFF, 0xF1,                         // data, no-operation
                          0xFF, 0xFB, 0x03, 0x04};                  // WILL again, data
    for (size_t split = 0; split <= stream.size(); ++split) {
        SCOPED_TRACE(split);
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        TelnetComPort telnet;
        Bytes first(stream.begin(), stream.begin() + static_cast<long>(split));
        Bytes second(stream.begin() + static_cast<long>(split), stream.end());
        Bytes data;
        for (Bytes *part : {&first, &second}) {
            int kept = telnet.takeData(pair[0], part->data(), static_cast<int>(part->size()));
            data.insert(data.end(), part->begin(), part->begin() + kept);
        }
        EXPECT_EQ(data, (Bytes{0x01, 0xFF, 0x02, 0x03, 0x04}));
        // Agreed to once: a side already in the state asked for is not answered again.
        EXPECT_EQ(readAll(pair[1]), std::string("\xFF\xFD\x03"));
        close(pair[0]);
        close(pair[1]);
    }
    const char request[] = {0x01, static_cast<char>(0xFF), 0x06};
    EXPECT_EQ(TelnetComPort::escaped(request, 3), std::string("\x01\xFF\xFF\x06", 4));
}

// A server that takes COM-port control and answers the line with the settings given.
void serveLine(int fd, long baud, int parity) {
    readAll(fd); // what the client asked; the answers do not depend on it here
    auto answer = [](unsigned char code, long value, int bytes) {
        std::string a = {'\xFF', '\xFA', 44, static_cast<char>(code)};
        for (int i = bytes - 1; i >= 0; --i)
            a += static_cast<char>((value >> (8 * i)) & 0xFF);
        return a + "\xFF\xF0";
    };
    std::string reply = "\xFF\xFD\x2C"; // DO COM-port control
    reply += answer(101, baud, 4) + answer(102, 8, 1) + answer(103, parity, 1) + answer(104, 1, 1);
    send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
}

TEST(TelnetComPort, TheLineIsSetAsAskedOrTheServersAnswerIsSaid) {
    struct Case {
        long baud;
        int parity; // RFC 2217: 1 none, 2 odd, 3 even
        int status;
        const char *why;
    };
    const Case cases[] = {
        {19200, 2, RS232_OK, ""},
        {9600, 2, RS232_ERR_BAD_SETTING, "the server set 9600 baud, not 19200"},
        {19200, 1, RS232_ERR_BAD_SETTING, "the server set no parity, not odd parity"},
    };
    for (const Case &c : cases) {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        std::thread server([&] {
            usleep(20000); // the client's negotiation is sent first
            serveLine(pair[1], c.baud, c.parity);
        });
        TelnetComPort telnet;
        std::string why;
        EXPECT_EQ(telnet.start(pair[0], 19200, 1 /* odd */, 8, 1, 2000, &why), c.status);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        server.join();
        close(pair[0]);
        close(pair[1]);
    }
}

} // namespace
