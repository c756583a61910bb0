// Debian's ser2net, started by a test on 127.0.0.1 in front of a serial device (the
// simulator's pseudo-terminal): one raw TCP port and one Telnet COM-port (RFC 2217) port,
// on free port numbers kept across a stop and a start. The RFC 2217 port's line starts at
// 9600 8N2, so the device shows whether a client set the line.
#pragma once

#include "support/program.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

constexpr const char *SER2NET = "/usr/sbin/ser2net";

// A TCP port number on 127.0.0.1 that nothing listens on now.
inline int FreeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

// Whether something takes connections on 127.0.0.1:port (the connection is closed at once).
inline bool LoopbackPortListens(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool listens = connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    close(fd);
    return listens;
}

class SerialServer {
  public:
    explicit SerialServer(std::string device)
        : device_(std::move(device)), rawPort_(FreeLoopbackPort()),
          telnetPort_(FreeLoopbackPort()) {}
    ~SerialServer() { stop(); }
    SerialServer(const SerialServer &) = delete;
    SerialServer &operator=(const SerialServer &) = delete;

    std::string raw() const { return "tcp://127.0.0.1:" + std::to_string(rawPort_); }
    std::string rfc2217() const { return "rfc2217://127.0.0.1:" + std::to_string(telnetPort_); }

    // Starts ser2net and waits (up to 5 s) until both ports take connections; false with
    // what it said if it does not.
    bool start(std::string *error) {
        std::string config = folder_.filePath("ser2net.yaml").toStdString();
        QFile yaml(QString::fromStdString(config));
        if (!yaml.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *error = "cannot write " + config;
            return false;
        }
        yaml.write(connection("raw", "tcp", rawPort_, "19200o81").c_str());
        yaml.write(connection("telnet", "telnet(rfc2217),tcp", telnetPort_, "9600n82").c_str());
        yaml.close();
        std::string output = folder_.filePath("ser2net.out").toStdString();
        // -n: in the foreground; -u: no UUCP lock files (the test's device is its own).
        pid_ = StartProgram(SER2NET, {"-n", "-u", "-c", config}, EnvironmentWith({}), output);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            if (LoopbackPortListens(rawPort_) && LoopbackPortListens(telnetPort_))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        stop();
        QFile said(QString::fromStdString(output));
        said.open(QIODevice::ReadOnly);
        *error = "ser2net did not start listening: " + said.readAll().toStdString();
        return false;
    }

    // Ends ser2net (its connections close, as a server switched off would close them).
    void stop() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    std::string connection(const char *name, const char *accepter, int port,
                           const char *line) const {
        return std::string("connection: &") + name + "\n  accepter: " + accepter + ",127.0.0.1," +
               std::to_string(port) + "\n  connector: serialdev," + device_ + "," + line +
               ",local\n";
    }

    std::string device_;
    int rawPort_;
    int telnetPort_;
    QTemporaryDir folder_;
    pid_t pid_ = -1;
};
