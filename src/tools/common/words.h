// Small helpers for the texts the tools write.
#pragma once

#include <cstddef>
#include <string>

// "1 register", "3 registers" (plural: the noun's plural where it is not noun + "s").
std::string Plural(size_t count, const std::string &noun, const std::string &plural = "");
// "1 register differs", "3 registers differ": the count, the noun and a verb agreeing.
std::string PluralWithVerb(size_t count, const std::string &noun, const std::string &verb);
// The text with its first letter small ("No answer" within a sentence: "no answer").
std::string LowerFirst(std::string text);
// The text without blanks and tabs around it.
std::string Trimmed(const std::string &text);
