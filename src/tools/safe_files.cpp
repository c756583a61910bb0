/*
 * Guards the tools' file reads and saves. ReadRegularFile opens a path without blocking and
 * checks, through the open descriptor, that it is a regular file within a size limit before
 * reading it whole. SaveTarget decides where a save may write, and SaveFileAtomically writes there
 * through QSaveFile. DuplicateJsonKey scans JSON already known to be valid for a key repeated
 * within one object, and reports where it stands through TextPosition.
 */
#include "tools/safe_files.h"

#include <QFileInfo>
#include <QSaveFile>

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

bool ReadRegularFile(const std::string &path, qint64 limit, QByteArray *bytes, std::string *error) {
    // Opened without waiting (a FIFO would hold the job until a writer came), then looked
    // at through the open descriptor, so what is read is what was checked.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    // If fstat fails, info stays zeroed and kindOf falls through to its generic phrase.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = path + " is " + kindOf(info.st_mode) + ", not a parameter file";
        close(fd);
        return false;
    }
    // The size is checked before any read, so a huge file is refused without being read; the kB
    // figures are rounded down.
    if (info.st_size > limit) {
        *error = path + " is " + std::to_string(info.st_size / 1024) +
                 " kB: too large for a parameter file (at most " + std::to_string(limit / 1024) +
                 " kB)";
        close(fd);
        return false;
    }
    bytes->clear();
    // Reads in 64 kB pieces until read returns 0; an interrupted read is simply tried again.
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
            *error = path + " is too large for a parameter file";
            close(fd);
            return false;
        }
    }
    close(fd);
    return true;
}

bool SaveTarget(const std::string &path, std::string *target, std::string *error) {
    struct stat info {};
    // stat follows links, so a link to a regular file passes on and a link to a directory is
    // refused as a directory.
    if (stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            *error = path + " is " + kindOf(info.st_mode) + ": only a regular file is saved to";
            return false;
        }
        // Through a link: the file it points at is replaced, the link stays.
        *target = QFileInfo(QString::fromStdString(path)).canonicalFilePath().toStdString();
        return true;
    }
    // Any failure other than a missing file, such as permission denied, is reported as it stands.
    if (errno != ENOENT) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat link {};
    if (lstat(path.c_str(), &link) == 0) { // a link to nothing
        *error = path + " is a symbolic link to a file that does not exist";
        return false;
    }
    // A new file: its folder must already exist, since nothing is created here.
    std::string folder = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
    struct stat dir {};
    if (stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) {
        *error = "the folder " + folder + " does not exist";
        return false;
    }
    *target = path;
    return true;
}

bool SaveFileAtomically(const std::string &path, const QByteArray &bytes, std::string *error) {
    std::string target;
    if (!SaveTarget(path, &target, error))
        return false;
    QSaveFile file(QString::fromStdString(target));
    // QSaveFile writes to a temporary file and commit renames it over the target; after a short
    // write commit is never called and the temporary is discarded with file.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    *error = path + ": " + file.errorString().toStdString();
    return false;
}

namespace {

// Reads a JSON string starting at text[at] == '"'; returns its decoded code units and
// leaves at after the closing quote.
std::u16string readString(const QByteArray &text, qsizetype &at) {
    std::u16string value;
    // The loop stops at the first unescaped quote; an escape's second character is consumed in the
    // body, so an escaped quote does not end the string.
    for (++at; at < text.size() && text[at] != '"'; ++at) {
        char c = text[at];
        if (c != '\\') {
            value.push_back(static_cast<unsigned char>(c)); // UTF-8 bytes compare as they are
            continue;
        }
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
        case 'u': {
            // Reads the next four hex digits as one UTF-16 unit; a surrogate pair stays two units,
            // which still compare equal between identical keys.
            char16_t unit = static_cast<char16_t>(
                QByteArray(text.constData() + at + 1, 4).toUShort(nullptr, 16));
            at += 4;
            // Below 0x80 the same as the plain byte, so "r\u0061w" is "raw".
            value.push_back(unit);
            break;
        }
        default:
            // Covers \\, \" and \/, which stand for the escaped character itself.
            value.push_back(static_cast<unsigned char>(e));
        }
    }
    // Steps over the closing quote.
    ++at;
    return value;
}

} // namespace

bool DuplicateJsonKey(const QByteArray &text, std::string *key, std::string *where) {
    // One entry per open brace or bracket: whether it is an object, whether its next string is a
    // key, and the keys it has had so far.
    struct Level {
        bool object;
        bool expectKey;
        std::set<std::u16string> keys;
    };
    std::vector<Level> levels;
    for (qsizetype at = 0; at < text.size();) {
        char c = text[at];
        if (c == '"') {
            qsizetype start = at;
            std::u16string value = readString(text, at);
            // A string is a key only when the innermost level is an object waiting for one; string
            // values and array items are read past and forgotten.
            if (!levels.empty() && levels.back().object && levels.back().expectKey) {
                levels.back().expectKey = false;
                if (!levels.back().keys.insert(value).second) {
                    *key = QByteArray(text.constData() + start + 1, at - start - 2).toStdString();
                    *where = TextPosition(text, start);
                    return true;
                }
            }
            continue;
        }
        // Strings are read whole above, so braces inside them never count; colons, numbers,
        // literals and whitespace only advance.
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
