// Which language the environment asks the panels for.
#include "tools/common/language.h"

#include <gtest/gtest.h>

namespace {

struct EnvironmentCase {
    const char *language, *lcAll, *lcMessages, *lang;
    bool english;
};

TEST(Language, TheEnvironmentIsReadAsGettextReadsIt) {
    // clang-format off
    const EnvironmentCase cases[] = {
        {nullptr, nullptr, nullptr, "en_US.UTF-8", true},
        {nullptr, nullptr, nullptr, "en_GB", true},
        {nullptr, nullptr, nullptr, "C", false},
        {nullptr, nullptr, nullptr, "C.UTF-8", false},
        {nullptr, nullptr, nullptr, "POSIX", false},
        {nullptr, nullptr, nullptr, nullptr, false},
        {nullptr, nullptr, nullptr, "zh_CN.UTF-8", false},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", false},    // no German: the texts as written
        {nullptr, "C", nullptr, "en_US.UTF-8", false},        // LC_ALL wins over LANG
        {nullptr, "", "en_US.UTF-8", "C", true},              // an empty one does not count
        {"de:en", nullptr, nullptr, "de_DE.UTF-8", true},     // the first we have in the list
        {"zh_CN:en", nullptr, nullptr, "en_US.UTF-8", false},
        {"en", nullptr, nullptr, "C", false},                 // "C" turns LANGUAGE off
        {"fr", nullptr, nullptr, "en_US.UTF-8", true},        // nothing usable: the locale
    };
    // clang-format on
    for (const auto &c : cases)
        EXPECT_EQ(EnvironmentAsksForEnglish(c.language, c.lcAll, c.lcMessages, c.lang), c.english)
            << "LANGUAGE=" << (c.language ? c.language : "")
            << " LC_ALL=" << (c.lcAll ? c.lcAll : "")
            << " LC_MESSAGES=" << (c.lcMessages ? c.lcMessages : "")
            << " LANG=" << (c.lang ? c.lang : "");
}

} // namespace
