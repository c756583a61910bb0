// Controllers reached through a serial device server: the real qentool's jobs through
// Debian's ser2net on 127.0.0.1, in front of the simulator's pseudo-terminal, in raw mode
// and in RFC 2217 mode; a server that goes away; servers that cannot be reached.
#include "sim/simulator.h"
#include "support/program.h"
#include "support/serial_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class NetworkPorts : public ::testing::Test {
  protected:
    void SetUp() override {
        qensim::Options options;
        options.lineTiming = true;
        options.link = dir.filePath("tty").toStdString();
        sim = std::make_unique<qensim::Simulator>(options);
        std::string error;
        ASSERT_TRUE(sim->start(&error)) << error;
        server = std::make_unique<SerialServer>(sim->devicePath());
        ASSERT_TRUE(server->start(&error)) << error;
    }
    std::string file(const char *name) const { return dir.filePath(name).toStdString(); }
    // qentool with args as a script runs it: no display, its files in the test's folder.
    pid_t start(const std::vector<std::string> &args) const {
        return StartProgram(
            QENTOOL_PATH, args,
            EnvironmentWith({"XDG_DATA_HOME=" + file("data"), "XDG_CONFIG_HOME=" + file("config")},
                            {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"}),
            file("output.txt"));
    }
    ProgramRun run(const std::vector<std::string> &args) const {
        return FinishProgram(start(args), file("output.txt"));
    }
    static int lines(const std::string &text, const std::string &prefix) {
        int count = 0;
        for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
            count += text.compare(at, prefix.size(), prefix) == 0;
            if (text.find('\n', at) == std::string::npos)
                break;
        }
        return count;
    }

    QTemporaryDir dir;
    std::unique_ptr<qensim::Simulator> sim;
    std::unique_ptr<SerialServer> server;
};

// Backup, restore and fast live data through the server, both ways. The RFC 2217 port's
// line starts at 9600 8N2: the simulator sees the line qentool asked the server for (but
// its parity, which a pseudo-terminal does not keep; the server's answer to it is checked).
TEST_F(NetworkPorts, JobsThroughASerialDeviceServer) {
    for (const std::string &port : {server->rfc2217(), server->raw()}) {
        SCOPED_TRACE(port);
        pid_t backingUp = start({"--port", port, "--backup", file("saved.json")});
        // Seen while the job runs: the server puts its own line back once it is left.
        std::string line;
        for (int i = 0; i < 200 && line != "19200 baud, 8 data bits, 1 stop bit"; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            line = sim->lineSettings();
        }
        EXPECT_EQ(line, "19200 baud, 8 data bits, 1 stop bit");
        ProgramRun backup = FinishProgram(backingUp, file("output.txt"));
        ASSERT_EQ(backup.status, 0) << backup.output;
        EXPECT_NE(backup.output.find("Saved 70 parameters"), std::string::npos) << backup.output;

        sim->setReg(2550, 61);
        ProgramRun restore = run({"--port", port, "--restore", file("saved.json")});
        EXPECT_EQ(restore.status, 0) << restore.output;
        EXPECT_EQ(sim->reg(2550), 60);

        ProgramRun record =
            run({"--port", port, "--fast", "--record", file("fast.csv"), "--seconds", "2"});
        EXPECT_EQ(record.status, 0) << record.output;
        QFile csv(QString::fromStdString(file("fast.csv")));
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        int rows = static_cast<int>(csv.readAll().count('\n')) - 1;
        std::printf("%s: %d readings in 2 s of fast live data\n", port.c_str(), rows);
        EXPECT_GE(rows, 20); // about 20 a second on the direct line; 2 a second without --fast
    }
}

// The server switched off during fast live data: the job ends with the lost-port status,
// and says so.
TEST_F(NetworkPorts, AJobEndsWithTheLostPortStatusWhenTheServerGoes) {
    pid_t job =
        start({"--port", server->raw(), "--fast", "--record", file("cut.csv"), "--seconds", "20"});
    ASSERT_GT(job, 0);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    size_t before = sim->requests().size();
    server->stop();
    ProgramRun ended = FinishProgram(job, file("output.txt"));
    EXPECT_EQ(ended.status, 4) << ended.output;
    EXPECT_NE(ended.output.find("lost"), std::string::npos) << ended.output;
    EXPECT_GT(before, 10u); // it was reading when the server went
}

// A server that refuses, one that takes the connection and never answers, and a host name
// that does not resolve: each is said in one line, within 5 s, never a hang.
TEST_F(NetworkPorts, ServersThatCannotBeReachedAreSaidInOneLine) {
    int silentPort = FreeLoopbackPort();
    int silent = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(silentPort));
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(listen(silent, 4), 0); // connections are taken by the system, never answered
    std::string quiet = "127.0.0.1:" + std::to_string(silentPort);
    std::string nobody = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    struct Case {
        std::string port;
        int status;
        const char *says;
    };
    const Case cases[] = {
        {"tcp://" + nobody, 3, "the server refused the connection. Nothing takes connections"},
        {"rfc2217://" + nobody, 3, "the server refused the connection"},
        {"tcp://" + quiet, 4, "the server took the connection, but no controller answers"},
        {"rfc2217://" + quiet, 3, "did not answer the COM-port settings"},
        {"tcp://no-such-bench.invalid:4001", 3, "the host name is not known"},
        {"tcp://bench:http", 2, "is not a network port: write it as tcp://HOST:PORT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.port);
        QElapsedTimer took;
        took.start();
        ProgramRun r = run({"--port", c.port, "--backup", file("never.json")});
        std::printf("%s: %lld ms\n", c.port.c_str(), static_cast<long long>(took.elapsed()));
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_EQ(lines(r.output, "qentool: "), 1) << r.output;
        EXPECT_LT(took.elapsed(), 8000); // said within the connection time-out, not a hang
        EXPECT_FALSE(QFile::exists(QString::fromStdString(file("never.json"))));
    }
    close(silent);
}

} // namespace
