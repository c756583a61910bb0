// A throwaway PostgreSQL cluster (Debian's postgresql) started by a test in a temporary
// folder, reached on a Unix socket in that folder only: no TCP port, no password (trust),
// its superuser "qentool". PostgreSQL refuses to run as root, so as root (CI) it runs as
// the postgres user.
#pragma once

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <glob.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class PostgresServer {
  public:
    PostgresServer() { chmod(folder_.path().toUtf8().constData(), 0777); }
    ~PostgresServer() { stop(); }
    PostgresServer(const PostgresServer &) = delete;
    PostgresServer &operator=(const PostgresServer &) = delete;

    // The cluster made (once) and started: false with what went wrong.
    bool start(std::string *error) {
        std::string bin = binFolder();
        if (bin.empty()) {
            *error = "no PostgreSQL under /usr/lib/postgresql (the set-up installs postgresql)";
            return false;
        }
        std::string data = folder() + "/data";
        if (!QDir(QString::fromStdString(data)).exists() &&
            !run(bin + "/initdb -D " + data + " -A trust -U qentool --no-sync -E UTF8 >" +
                 folder() + "/initdb.log 2>&1")) {
            *error = "initdb failed; see " + folder() + "/initdb.log";
            return false;
        }
        if (!run(bin + "/pg_ctl -D " + data + " -w -t 20 -l " + folder() + "/server.log -o \"-k " +
                 folder() + " -c listen_addresses='' -F\" start >" + folder() +
                 "/pg_ctl.log 2>&1")) {
            *error = "the server did not start; see " + folder() + "/server.log";
            return false;
        }
        running_ = true;
        return true;
    }
    void stop() {
        if (running_)
            run(binFolder() + "/pg_ctl -D " + folder() + "/data -m fast -w stop >/dev/null 2>&1");
        running_ = false;
    }
    std::string url() const { return "postgresql://qentool@/postgres?host=" + folder(); }
    std::string folder() const { return folder_.path().toStdString(); }

  private:
    static std::string binFolder() {
        glob_t found{};
        std::string bin;
        if (glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &found) == 0 && found.gl_pathc)
            bin = found.gl_pathv[found.gl_pathc - 1];
        globfree(&found);
        return bin.empty() ? bin : bin.substr(0, bin.rfind('/'));
    }
    // A command, as the postgres user when we are root.
    static bool run(const std::string &command) {
        std::string line =
            getuid() == 0 ? "runuser -u postgres -- sh -c '" + quoted(command) + "'" : command;
        return std::system(line.c_str()) == 0;
    }
    static std::string quoted(const std::string &text) {
        std::string out;
        for (char c : text)
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out;
    }

    QTemporaryDir folder_;
    bool running_ = false;
};
