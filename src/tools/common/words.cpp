/*
 * Builds counted nouns and verbs that agree with them, and tidies short texts.
 */
#include "tools/common/words.h"

std::string Plural(size_t count, const std::string &noun, const std::string &plural) {
    // Zero counts as several: Plural(0, "entry", "entries") gives "0 entries", and Plural(2,
    // "port") gives "2 ports".
    return std::to_string(count) + " " + (count == 1 ? noun : plural.empty() ? noun + "s" : plural);
}

std::string PluralWithVerb(size_t count, const std::string &noun, const std::string &verb) {
    // The verb as it goes with one ("differs"); with several its "s" is dropped.
    std::string many =
        verb.size() > 1 && verb.back() == 's' ? verb.substr(0, verb.size() - 1) : verb;
    // Plural supplies the count and the noun; a verb of one letter is used unchanged for both.
    return Plural(count, noun) + " " + (count == 1 ? verb : many);
}

std::string LowerFirst(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::string Trimmed(const std::string &text) {
    size_t first = text.find_first_not_of(" \t");
    // An empty text, or one of only blanks and tabs, gives an empty text.
    if (first == std::string::npos)
        return {};
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}
