// Files the tools read and write, kept from hurting the machine, hanging a job or losing
// what was there: only a regular file is read, and only so much of it; a save goes only to
// a regular file (a new one, or the regular file a symbolic link points at), never to a
// device node, a FIFO, a socket or a directory; and a save that cannot be finished (a full
// disk, a file-size limit, a removed folder) leaves the old file exactly as it was.
#pragma once

#include <QByteArray>

#include <string>

constexpr qint64 LARGEST_PARAMETER_FILE = 1024 * 1024;

// The whole file, if it is a regular file of at most limit bytes; false with the reason.
// Opened without waiting, so a FIFO or a device never holds the caller. what names the
// kind of file the caller expects, for the messages ("a parameter file", "a recording").
bool ReadRegularFile(const std::string &path, qint64 limit, QByteArray *bytes, std::string *error,
                     const std::string &what = "a parameter file");

// Where a save to path may write: path itself (a regular file, or none yet in an existing
// folder), or the regular file a symbolic link at path points at. false with the reason
// for anything else.
bool SaveTarget(const std::string &path, std::string *target, std::string *error);

// Writes bytes to path as a whole or not at all: a new file beside it, every write checked,
// synced, then renamed over the old one. Only where SaveTarget allows. false with the reason
// ("no space left on the device holding /media/stick; the old file is as it was").
bool SaveFileAtomically(const std::string &path, const QByteArray &bytes, std::string *error);

// The same for a file that must not replace another: false with *exists set when path is
// taken already (nothing is then written).
bool SaveNewFile(const std::string &path, const QByteArray &bytes, bool *exists,
                 std::string *error);

// A file written a whole line at a time that must stay readable after any failure (a
// recording): it starts as a new file renamed over the old one once its first line is
// down, and a line the disk cannot take whole is cut off again, so the file always ends on
// its last whole line.
class LineFile {
  public:
    LineFile() = default;
    LineFile(const LineFile &) = delete;
    LineFile &operator=(const LineFile &) = delete;
    ~LineFile() { close(); }

    // Creates the file with its first line; false with the reason (the old file kept).
    bool create(const std::string &path, const std::string &firstLine, std::string *error);
    // Appends one line (its newline added); false with the reason, the file then ending on
    // the line before and closed.
    bool append(const std::string &line, std::string *error);
    // Syncs and closes; false with the reason when the last lines may not be on the disk.
    bool close(std::string *error = nullptr);
    bool isOpen() const { return fd_ >= 0; }
    const std::string &path() const { return path_; }

  private:
    int fd_ = -1;
    long long size_ = 0; // the bytes of whole lines written
    std::string path_;
};

// What a failed write means for the user: "no space left on the device holding /tmp".
std::string WriteFailureText(int error, const std::string &path);

// What a JSON text (already known to be valid JSON to Qt's parser) holds that a careful
// reader must refuse: a key twice in one object (which of the two counts is a guess), or
// an escape JSON does not have ("\x41"). false when there is nothing; else the problem
// with where it stands ("the key \"raw\" appears twice in one object (the second at line
// 3, column 5)").
bool JsonTextProblem(const QByteArray &text, std::string *problem);

// "line 3, column 5" of a byte offset in text.
std::string TextPosition(const QByteArray &text, qint64 offset);
