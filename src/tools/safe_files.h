// Files the tools read and write, kept from hurting the machine or hanging a job: only a
// regular file is read, and only so much of it; a save goes only to a regular file (a new
// one, or the regular file a symbolic link points at), never to a device node, a FIFO, a
// socket or a directory.
#pragma once

#include <QByteArray>

#include <string>

constexpr qint64 LARGEST_PARAMETER_FILE = 1024 * 1024;

// The whole file, if it is a regular file of at most limit bytes; false with the reason.
bool ReadRegularFile(const std::string &path, qint64 limit, QByteArray *bytes, std::string *error);

// Where a save to path may write: path itself (a regular file, or none yet in an existing
// folder), or the regular file a symbolic link at path points at. false with the reason
// for anything else.
bool SaveTarget(const std::string &path, std::string *target, std::string *error);

// Writes bytes to path as a whole or not at all (a new file renamed over the old one),
// only where SaveTarget allows. false with the reason.
bool SaveFileAtomically(const std::string &path, const QByteArray &bytes, std::string *error);

// The first key that appears twice in one object of a JSON text (already known to be
// valid JSON), with where it stands ("line 3, column 5"); false when there is none.
bool DuplicateJsonKey(const QByteArray &text, std::string *key, std::string *where);

// "line 3, column 5" of a byte offset in text.
std::string TextPosition(const QByteArray &text, qint64 offset);
