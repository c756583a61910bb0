#include "tools/common/safe_files.h"

#include <QFileInfo>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// What a file that is not a regular one is, in words.
std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISFIFO(mode))
        return "a FIFO (named pipe)";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// "13 kB", "256 MB": a size as the messages say it.
std::string sizeText(qint64 bytes) {
    if (bytes >= 10LL * 1024 * 1024)
        return std::to_string(bytes / (1024 * 1024)) + " MB";
    if (bytes >= 1024)
        return std::to_string(bytes / 1024) + " kB";
    return std::to_string(bytes) + " bytes";
}

std::string folderOf(const std::string &path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Every byte written, or the error that stopped it.
int writeAll(int fd, const char *data, qint64 size) {
    qint64 done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        done += n;
    }
    return 0;
}

// A new file beside target, for writing, never one that exists already; its path in
// temporary. mode: the old file's permissions to keep, or -1 for a new file's (the umask's).
int createBeside(const std::string &target, int mode, std::string *temporary) {
    static std::atomic<unsigned> counter{0};
    std::string folder = folderOf(target);
    std::string name = target.substr(target.find_last_of('/') + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporary = folder + "/." + name + ".part-" + std::to_string(getpid()) + "-" +
                     std::to_string(counter++);
        int fd =
            open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (mode >= 0)
                fchmod(fd, static_cast<mode_t>(mode));
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// The rename itself made lasting: the folder's entry synced (best effort).
void syncFolder(const std::string &target) {
    int dir = open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

} // namespace

std::string TextPosition(const QByteArray &text, qint64 offset) {
    int line = 1, column = 1;
    for (qint64 i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

bool ReadRegularFile(const std::string &path, qint64 limit, QByteArray *bytes, std::string *error,
                     const std::string &what) {
    // Opened without waiting (a FIFO would hold the job until a writer came), then looked
    // at through the open descriptor, so what is read is what was checked.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = path + " is " + kindOf(info.st_mode) + ", not " + what;
        close(fd);
        return false;
    }
    if (info.st_size > limit) {
        *error = path + " is " + sizeText(info.st_size) + ": too large for " + what + " (at most " +
                 sizeText(limit) + ")";
        close(fd);
        return false;
    }
    bytes->clear();
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = path + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        bytes->append(buffer, static_cast<qsizetype>(n));
        if (bytes->size() > limit) { // it grew while being read
            *error = path + " is too large for " + what + " (at most " + sizeText(limit) + ")";
            close(fd);
            return false;
        }
    }
    close(fd);
    return true;
}

bool SaveTarget(const std::string &path, std::string *target, std::string *error) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            *error = path + " is " + kindOf(info.st_mode) + ": only a regular file is saved to";
            return false;
        }
        // Through a link: the file it points at is replaced, the link stays.
        *target = QFileInfo(QString::fromStdString(path)).canonicalFilePath().toStdString();
        return true;
    }
    if (errno != ENOENT) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat link {};
    if (lstat(path.c_str(), &link) == 0) { // a link to nothing
        *error = path + " is a symbolic link to a file that does not exist";
        return false;
    }
    std::string folder = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
    struct stat dir {};
    if (stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) {
        *error = "the folder " + folder + " does not exist";
        return false;
    }
    *target = path;
    return true;
}

std::string WriteFailureText(int error, const std::string &path) {
    std::string folder = folderOf(path);
    switch (error) {
    case ENOSPC:
        return "no space left on the device holding " + folder;
    case EDQUOT:
        return "the disk quota for " + folder + " is used up";
    case EFBIG:
        return "the file would grow past the largest file this program may write";
    case EROFS:
        return folder + " is on a read-only file system";
    case EACCES:
    case EPERM:
        return "permission denied in " + folder;
    case ENOENT:
        return "the folder " + folder + " is gone";
    case EIO:
        return "input/output error on the device holding " + folder;
    default: {
        std::string text = std::strerror(error);
        if (!text.empty())
            text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
        return text;
    }
    }
}

namespace {

// Writes bytes beside target and puts them in its place: renamed over it, or (newOnly)
// linked in only where no file stands yet. 0, or the error that stopped it (the temporary
// file then removed, target untouched).
int putInPlace(const std::string &target, const QByteArray &bytes, int mode, bool newOnly) {
    std::string temporary;
    int fd = createBeside(target, mode, &temporary);
    if (fd < 0)
        return errno;
    int code = writeAll(fd, bytes.constData(), bytes.size());
    if (code == 0 && fsync(fd) != 0)
        code = errno;
    if (::close(fd) != 0 && code == 0)
        code = errno;
    if (code == 0 && newOnly && link(temporary.c_str(), target.c_str()) != 0) {
        code = errno;
        // A file system without hard links (a FAT stick): renamed, once no file stands there.
        struct stat there {};
        if ((code == EPERM || code == EOPNOTSUPP) && lstat(target.c_str(), &there) != 0)
            code = rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
    }
    if (code == 0 && !newOnly && rename(temporary.c_str(), target.c_str()) != 0)
        code = errno;
    if (code != 0 || newOnly)
        unlink(temporary.c_str());
    if (code == 0)
        syncFolder(target);
    return code;
}

} // namespace

bool SaveFileAtomically(const std::string &path, const QByteArray &bytes, std::string *error) {
    std::string target;
    if (!SaveTarget(path, &target, error))
        return false;
    struct stat old {};
    bool existed = stat(target.c_str(), &old) == 0;
    int code =
        putInPlace(target, bytes, existed ? static_cast<int>(old.st_mode & 07777) : -1, false);
    if (code == 0)
        return true;
    *error = path + ": " + WriteFailureText(code, target) +
             (existed ? "; the old file is as it was" : "; nothing was saved");
    return false;
}

bool SaveNewFile(const std::string &path, const QByteArray &bytes, bool *exists,
                 std::string *error) {
    struct stat old {};
    *exists = lstat(path.c_str(), &old) == 0;
    int code = *exists ? EEXIST : putInPlace(path, bytes, -1, true);
    *exists = code == EEXIST;
    if (code == 0)
        return true;
    *error = path + ": " +
             (*exists ? "a file of that name exists already"
                      : WriteFailureText(code, path) + "; nothing was saved");
    return false;
}

bool LineFile::create(const std::string &path, const std::string &firstLine, std::string *error) {
    close();
    std::string target;
    if (!SaveTarget(path, &target, error))
        return false;
    struct stat old {};
    bool existed = stat(target.c_str(), &old) == 0;
    std::string temporary;
    int fd = createBeside(target, existed ? static_cast<int>(old.st_mode & 07777) : -1, &temporary);
    int code = fd < 0 ? errno : 0;
    std::string line = firstLine + "\n";
    if (code == 0)
        code = writeAll(fd, line.data(), static_cast<qint64>(line.size()));
    if (code == 0 && fsync(fd) != 0)
        code = errno;
    if (code == 0 && rename(temporary.c_str(), target.c_str()) != 0)
        code = errno;
    if (code != 0) {
        if (fd >= 0) {
            ::close(fd);
            unlink(temporary.c_str());
        }
        *error = path + ": " + WriteFailureText(code, target) +
                 (existed ? "; the old file is as it was" : "; nothing was saved");
        return false;
    }
    syncFolder(target);
    fd_ = fd;
    size_ = static_cast<long long>(line.size());
    path_ = target;
    return true;
}

bool LineFile::append(const std::string &line, std::string *error) {
    if (fd_ < 0) {
        *error = path_ + " is not open";
        return false;
    }
    std::string whole = line + "\n";
    int code = writeAll(fd_, whole.data(), static_cast<qint64>(whole.size()));
    if (code == 0) {
        size_ += static_cast<long long>(whole.size());
        return true;
    }
    // Whatever part of the line went down is taken off again: the file ends on a whole line.
    (void)ftruncate(fd_, static_cast<off_t>(size_));
    ::close(fd_);
    fd_ = -1;
    *error = path_ + ": " + WriteFailureText(code, path_);
    return false;
}

bool LineFile::close(std::string *error) {
    if (fd_ < 0)
        return true;
    int code = fsync(fd_) != 0 ? errno : 0;
    if (::close(fd_) != 0 && code == 0)
        code = errno;
    fd_ = -1;
    // A file that cannot be synced (a pipe, some special file systems) is kept all the same:
    // only a real failure to store counts.
    if (code != 0 && code != EINVAL && code != EROFS) {
        if (error)
            *error = path_ + ": " + WriteFailureText(code, path_);
        return false;
    }
    return true;
}

namespace {

// Reads a JSON string starting at text[at] == '"'; returns its decoded code units and
// leaves at after the closing quote. An escape JSON does not have is reported in badEscape
// (its offset), the first one only.
std::u16string readString(const QByteArray &text, qsizetype &at, qsizetype *badEscape) {
    std::u16string value;
    for (++at; at < text.size() && text[at] != '"'; ++at) {
        char c = text[at];
        if (c != '\\') {
            value.push_back(static_cast<unsigned char>(c)); // UTF-8 bytes compare as they are
            continue;
        }
        qsizetype escape = at;
        char e = ++at < text.size() ? text[at] : '\0';
        switch (e) {
        case 'b':
            value.push_back(u'\b');
            break;
        case 'f':
            value.push_back(u'\f');
            break;
        case 'n':
            value.push_back(u'\n');
            break;
        case 'r':
            value.push_back(u'\r');
            break;
        case 't':
            value.push_back(u'\t');
            break;
        case '"':
        case '\\':
        case '/':
            value.push_back(static_cast<unsigned char>(e));
            break;
        case 'u': {
            bool hex = at + 4 < text.size();
            for (qsizetype i = 1; hex && i <= 4; ++i)
                hex = std::isxdigit(static_cast<unsigned char>(text[at + i])) != 0;
            if (!hex && *badEscape < 0)
                *badEscape = escape;
            char16_t unit = static_cast<char16_t>(
                QByteArray(text.constData() + at + 1, 4).toUShort(nullptr, 16));
            at += 4;
            // Below 0x80 the same as the plain byte, so "r\u0061w" is "raw".
            value.push_back(unit);
            break;
        }
        default:
            if (*badEscape < 0)
                *badEscape = escape;
            value.push_back(static_cast<unsigned char>(e));
        }
    }
    ++at;
    return value;
}

} // namespace

bool JsonTextProblem(const QByteArray &text, std::string *problem) {
    struct Level {
        bool object;
        bool expectKey;
        std::set<std::u16string> keys;
    };
    std::vector<Level> levels;
    qsizetype badEscape = -1;
    for (qsizetype at = 0; at < text.size();) {
        char c = text[at];
        if (c == '"') {
            qsizetype start = at;
            std::u16string value = readString(text, at, &badEscape);
            if (badEscape >= 0) {
                *problem = "\"" + QByteArray(text.constData() + badEscape, 2).toStdString() +
                           "\" at " + TextPosition(text, badEscape) + " is not an escape JSON has";
                return true;
            }
            if (!levels.empty() && levels.back().object && levels.back().expectKey) {
                levels.back().expectKey = false;
                if (!levels.back().keys.insert(value).second) {
                    *problem =
                        "the key \"" +
                        QByteArray(text.constData() + start + 1, at - start - 2).toStdString() +
                        "\" appears twice in one object (the second at " +
                        TextPosition(text, start) + ")";
                    return true;
                }
            }
            continue;
        }
        if (c == '{')
            levels.push_back({true, true, {}});
        else if (c == '[')
            levels.push_back({false, false, {}});
        else if ((c == '}' || c == ']') && !levels.empty())
            levels.pop_back();
        else if (c == ',' && !levels.empty() && levels.back().object)
            levels.back().expectKey = true;
        ++at;
    }
    return false;
}
