// Where each value of a JSON text stands, so a problem with a test plan can name its line
// and column: a path ("steps/3/value") for each value, to its position. Qt's own parser
// reads the values; this only walks the text of one it has accepted.
#pragma once

#include <QByteArray>

#include <map>
#include <string>

struct JsonPosition {
    int line = 1;   // from 1
    int column = 1; // from 1, in characters of the line
};

// The position of every value in text, by its path: "" for the whole document, a member by
// its key, an element by its index, joined with '/'.
std::map<std::string, JsonPosition> JsonValuePositions(const QByteArray &text);
// The position of a byte offset into text (as QJsonParseError gives it).
JsonPosition PositionOfOffset(const QByteArray &text, int offset);
