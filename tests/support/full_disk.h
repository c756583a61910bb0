// A folder on a disk that is (nearly) full, for the tests of what a save does then: a small
// tmpfs mounted over the folder and filled up to a few bytes (where this process may mount,
// as root in CI), or else a limit on the size of the files the programs started from here
// may write (RLIMIT_FSIZE, with SIGXFSZ ignored so a write fails instead of killing them).
#pragma once

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <csignal>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

class FullDisk {
  public:
    // A disk of its own at folder (which must exist, and be empty), with room still: put the
    // files that must survive on it, then fill() it.
    explicit FullDisk(const std::string &folder) : folder_(folder) {
        mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k,mode=0777") == 0;
        getrlimit(RLIMIT_FSIZE, &saved_);
    }
    ~FullDisk() {
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
        else
            setrlimit(RLIMIT_FSIZE, &saved_);
    }
    // Leaves about roomBytes free.
    void fill(long long roomBytes) {
        if (mounted_) {
            // tmpfs counts whole pages: the filler takes all but the room asked for.
            QFile::remove(QString::fromStdString(folder_ + "/filler"));
            struct statvfs disk {};
            statvfs(folder_.c_str(), &disk);
            long long room = static_cast<long long>(disk.f_bavail) * disk.f_frsize;
            QFile filler(QString::fromStdString(folder_ + "/filler"));
            filler.open(QIODevice::WriteOnly);
            filler.write(QByteArray(static_cast<qsizetype>(std::max(0LL, room - roomBytes)), 'x'));
            filler.close();
            return;
        }
        // No mounting here: the programs started from this process get a file-size limit
        // (the soft one, raised again at the end) and a write beyond it fails as on a full
        // disk.
        signal(SIGXFSZ, SIG_IGN);
        rlimit small{static_cast<rlim_t>(std::max(roomBytes, 4096LL)), saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    // Whether a real full disk stands there (else the file-size limit): the programs'
    // messages differ ("no space left on the device" or "the largest file ... may write").
    bool mounted() const { return mounted_; }
    // What a program says of a save the full disk stopped.
    std::string failureWords() const {
        return mounted_ ? "no space left on the device holding"
                        : "the file would grow past the largest file";
    }

  private:
    std::string folder_;
    bool mounted_ = false;
    rlimit saved_{};
};
