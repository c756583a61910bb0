/*
 * Keeps which language the tools speak: an atomic flag for the tools' own texts, a lazily loaded
 * English translator that EnglishText reads from any thread, and a separate application translator
 * that InstallLanguage swaps for the panels. The choice comes from QSettings or, when it is
 * System, from the locale variables read as gettext reads them.
 */
#include "tools/common/language.h"

#include <QCoreApplication>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <atomic>
#include <cstdlib>

namespace {

bool empty(const char *text) {
    return !text || !*text;
}

bool startsWith(const QString &text, const char *prefix) {
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

const char *const kSettingKey = "language";
const char *const kEnglishTexts = ":/i18n/qentool_en.qm";
const char *const kContext = "qentool"; // the context every panel text is translated in

// Atomic so UseEnglish and EnglishInUse may run on different threads.
std::atomic<bool> englishInUse{false};

// The English texts, loaded once, read by any thread (a QTranslator only reads once loaded).
const QTranslator *englishTexts() {
    // A function-static initialiser runs once even when threads race; without the English file it
    // stays nullptr and every text stays as written.
    static QTranslator *loaded = [] {
        auto *t = new QTranslator;
        if (!t->load(kEnglishTexts)) {
            delete t;
            return static_cast<QTranslator *>(nullptr);
        }
        return t;
    }();
    return loaded;
}

} // namespace

void UseEnglish(bool english) {
    englishInUse = english;
}

bool EnglishInUse() {
    return englishInUse;
}

std::string EnglishText(const std::string &text, const std::string &controlName) {
    const QTranslator *english = englishTexts();
    QString translated =
        english ? english->translate(kContext, text.c_str(), controlName.c_str()) : QString();
    return translated.isEmpty() ? text : translated.toStdString();
}

std::string ShownText(const std::string &text, const std::string &controlName) {
    return EnglishInUse() ? EnglishText(text, controlName) : text;
}

bool EnvironmentAsksForEnglish(const char *language, const char *lcAll, const char *lcMessages,
                               const char *lang) {
    // An empty variable counts as unset, so LC_ALL="" falls through to LC_MESSAGES.
    const char *locale = !empty(lcAll) ? lcAll : !empty(lcMessages) ? lcMessages : lang;
    QString name = empty(locale) ? QString() : QString::fromUtf8(locale);
    // C.UTF-8 counts as C too, and then LANGUAGE is not consulted.
    if (name.isEmpty() || name == "C" || name.startsWith("C.") || name == "POSIX")
        return false;
    if (!empty(language))
        for (const QString &entry : QString::fromUtf8(language).split(':', Qt::SkipEmptyParts)) {
            if (startsWith(entry, "en"))
                return true;
            if (startsWith(entry, "zh"))
                return false;
        }
    return startsWith(name, "en");
}

LanguageChoice RememberedLanguage() {
    QString value = QSettings("qentool", "qentool").value(kSettingKey).toString();
    if (value == "english")
        return LanguageChoice::English;
    if (value == "original")
        return LanguageChoice::Original;
    // A missing or unknown setting reads as System.
    return LanguageChoice::System;
}

void RememberLanguage(LanguageChoice choice) {
    const char *value = choice == LanguageChoice::English    ? "english"
                        : choice == LanguageChoice::Original ? "original"
                                                             : "system";
    QSettings("qentool", "qentool").setValue(kSettingKey, value);
}

bool EnglishChosen(LanguageChoice choice) {
    if (choice != LanguageChoice::System)
        return choice == LanguageChoice::English;
    return EnvironmentAsksForEnglish(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                     std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

bool InstallLanguage(bool english, std::string *error) {
    // One translator for the program's life; removing it restores the original texts.
    static QTranslator *translator = nullptr;
    // The previous translator goes before any new one is loaded, so choosing the original texts
    // leaves none installed.
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }
    UseEnglish(english);
    if (!english)
        return true;
    auto *loaded = new QTranslator;
    if (!loaded->load(kEnglishTexts)) {
        delete loaded;
        if (error)
            *error = "the English texts are missing from this build; the panels stay as written";
        return false;
    }
    // Kept in the static so the next call can remove it.
    QCoreApplication::installTranslator(loaded);
    translator = loaded;
    return true;
}
