#include "tools/testplan/json_positions.h"

namespace {

// Walks a JSON text Qt has accepted: no error handling beyond not running off its end.
class Walker {
  public:
    explicit Walker(const QByteArray &text) : text_(text) {}

    void value(const std::string &path) {
        blanks();
        positions[path] = here_;
        if (at_ >= text_.size())
            return;
        char c = text_[at_];
        if (c == '{')
            members(path);
        else if (c == '[')
            elements(path);
        else if (c == '"')
            string();
        else
            while (at_ < text_.size() && !isEnd(text_[at_]))
                step();
    }

    std::map<std::string, JsonPosition> positions;

  private:
    // A value, or (where a stray '}' or ']' stands instead) that byte passed over, so a walk
    // always moves on.
    void valueOrSkip(const std::string &path) {
        int before = at_;
        value(path);
        if (at_ == before)
            step();
    }
    static bool isEnd(char c) {
        return c == ',' || c == '}' || c == ']' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }
    static std::string join(const std::string &path, const std::string &part) {
        return path.empty() ? part : path + "/" + part;
    }
    void blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r'))
            step();
    }
    // A string's text (escapes taken as they stand: keys of plans are plain words).
    std::string string() {
        std::string s;
        step(); // the opening quote
        while (at_ < text_.size() && text_[at_] != '"') {
            if (text_[at_] == '\\' && at_ + 1 < text_.size())
                s += step();
            s += step();
        }
        step(); // the closing quote
        return s;
    }
    void members(const std::string &path) {
        step();
        for (;;) {
            blanks();
            if (at_ >= text_.size() || text_[at_] == '}') {
                step();
                return;
            }
            if (text_[at_] == ',') {
                step();
                continue;
            }
            std::string key = string();
            blanks();
            step(); // ':'
            valueOrSkip(join(path, key));
        }
    }
    void elements(const std::string &path) {
        step();
        int index = 0;
        for (;;) {
            blanks();
            if (at_ >= text_.size() || text_[at_] == ']') {
                step();
                return;
            }
            if (text_[at_] == ',') {
                step();
                continue;
            }
            valueOrSkip(join(path, std::to_string(index++)));
        }
    }

    // The byte at hand, and on to the next, the position kept up (columns in characters:
    // UTF-8 continuation bytes do not count).
    char step() {
        if (at_ >= text_.size())
            return 0;
        char c = text_[at_++];
        if (c == '\n') {
            ++here_.line;
            here_.column = 1;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++here_.column;
        }
        return c;
    }

    const QByteArray &text_;
    int at_ = 0;
    JsonPosition here_;
};

} // namespace

JsonPosition PositionOfOffset(const QByteArray &text, int offset) {
    JsonPosition p;
    int lineStart = 0;
    for (int i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == '\n') {
            ++p.line;
            lineStart = i + 1;
        }
    // Columns in characters: UTF-8 continuation bytes do not count.
    for (int i = lineStart; i < offset && i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++p.column;
    return p;
}

std::map<std::string, JsonPosition> JsonValuePositions(const QByteArray &text) {
    Walker walker(text);
    walker.value("");
    return walker.positions;
}
