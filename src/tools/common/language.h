#pragma once
// Which language the panels speak: their texts as they were written (the DEBUG panel in
// Chinese), or the English translation carried inside the program. The user's choice is
// remembered; until one is made, the environment's language decides.

#include <string>

enum class LanguageChoice { System, Original, English };

// What the environment asks for, read as gettext reads it: LC_ALL, else LC_MESSAGES, else
// LANG names the locale; "C", "POSIX" or none keeps the original texts; otherwise the first
// of LANGUAGE's list that is English or Chinese decides, and then the locale itself.
// English when that is "en…", the original texts for anything else.
bool EnvironmentAsksForEnglish(const char *language, const char *lcAll, const char *lcMessages,
                               const char *lang);

LanguageChoice RememberedLanguage();
void RememberLanguage(LanguageChoice choice);

// English for the remembered choice, or for the environment when the choice is System.
bool EnglishChosen(LanguageChoice choice);

// Installs the English translation in the running application when `english`; the panels
// built afterwards show it. Returns false (and says why in *error) when it cannot be loaded.
// The tools' own texts (register labels, the report, the plots) follow it.
bool InstallLanguage(bool english, std::string *error);

// The tools' texts in English (or as written), where no panel is built (the jobs).
void UseEnglish(bool english);
// Whether the tools' texts are in English now.
bool EnglishInUse();
// A panel's text in English (told apart by its control's name, as the panels' are), or the
// text as written where the translation has none.
std::string EnglishText(const std::string &text, const std::string &controlName);
// The text in the language in use: EnglishText when English is in use, else as written.
std::string ShownText(const std::string &text, const std::string &controlName);
