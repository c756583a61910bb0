/*
 * Reads and writes the JSON parameter file. Reading goes in stages, each stopping at the first
 * problem with a message naming the path: a size-bounded file read, the JSON parse, the text
 * check, the format and version, then each register entry through readEntry. An entry needs a
 * whole-number address and raw, a known parameter not listed before and a raw the register
 * accepts; a "value" that disagrees only adds a warning. Writing builds the document from each
 * catalogue register's current item value and saves it with SaveFileAtomically.
 */
#include "tools/workshop/parameter_file.h"

#include "qentool_version.h"
#include "tools/common/catalogue.h"
#include "tools/common/safe_files.h"
#include "ui/entry_check.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <map>

namespace {

QString qs(const std::string &text) {
    return QString::fromStdString(text);
}

// A JSON number that is a whole number (of any size).
bool wholeNumber(const QJsonValue &value, double *out) {
    if (!value.isDouble())
        return false;
    double d = value.toDouble();
    if (!std::isfinite(d) || d != std::floor(d))
        return false;
    *out = d;
    return true;
}

std::string describe(const RegisterInfo &info) {
    return "register " + std::to_string(info.address) + " (" + info.label + ")";
}

// "value" is there for the reader; one that says something else than "raw" is said, as
// whoever edited the file by hand may have meant the other.
void noteValueAgainstRaw(const QJsonObject &object, const RegisterInfo &info, int raw,
                         std::vector<std::string> *warnings) {
    QJsonValue value = object.value("value");
    if (!value.isDouble())
        return;
    // The display value rounded to four places, as ParameterFileBytes writes it, so a file written
    // by this program reads back with no warning; any difference over 0.00005 is reported.
    double written = std::round(info.display(raw) * 10000.0) / 10000.0;
    if (std::fabs(value.toDouble() - written) <= 0.00005)
        return;
    warnings->push_back(describe(info) + ": \"value\" " +
                        QString::number(value.toDouble(), 'g', 10).toStdString() +
                        " disagrees with \"raw\" " + std::to_string(raw) + " (" +
                        info.displayText(raw) + "); \"raw\" is what counts");
}

// index counts from 0 while messages count from 1; seen maps each address to the entry that first
// listed it.
bool readEntry(const QJsonValue &value, size_t index, std::map<int, size_t> &seen,
               SavedRegister *out, std::vector<std::string> *warnings, std::string *error) {
    std::string entry = "entry " + std::to_string(index + 1);
    if (!value.isObject()) {
        *error = entry + " of \"registers\" is not an object";
        return false;
    }
    QJsonObject object = value.toObject();
    double address = 0, raw = 0;
    if (!wholeNumber(object.value("address"), &address)) {
        *error = entry + ": \"address\" is missing or not a whole number";
        return false;
    }
    RegisterInfo info;
    // The size bound keeps the cast to int within range for huge addresses such as 1e12.
    if (std::fabs(address) > 1e9 || !FindParameter(static_cast<int>(address), &info)) {
        *error = entry + ": register " + QString::number(address, 'f', 0).toStdString() +
                 " is not a parameter of the controller";
        return false;
    }
    // An address in entries 3 and 7 gives "listed twice (entries 3 and 7)"; this is checked before
    // the raw value.
    if (auto twice = seen.find(info.address); twice != seen.end()) {
        *error = describe(info) + " is listed twice (entries " + std::to_string(twice->second + 1) +
                 " and " + std::to_string(index + 1) + ")";
        return false;
    }
    seen[info.address] = index;
    if (!wholeNumber(object.value("raw"), &raw)) {
        *error = describe(info) + ": \"raw\" is missing or not a whole number";
        return false;
    }
    // Held to what the register holds, as every write is (a backup never holds more).
    EntryCheck check = CheckRaw(info.table, info.record, raw);
    if (!check.ok) {
        *error = describe(info) + ": " + check.why;
        return false;
    }
    *out = {info.address, static_cast<int>(raw)};
    // The warning is judged on the raw just stored, after the range check passed.
    noteValueAgainstRaw(object, info, out->raw, warnings);
    return true;
}

} // namespace

bool ReadParameterFile(const std::string &path, ParameterFile *file, std::string *error) {
    QByteArray text;
    // The size limit is LARGEST_PARAMETER_FILE; an error from ReadRegularFile is returned as it
    // stands.
    if (!ReadRegularFile(path, LARGEST_PARAMETER_FILE, &text, error))
        return false;
    QJsonParseError parse;
    QJsonDocument document = QJsonDocument::fromJson(text, &parse);
    if (parse.error != QJsonParseError::NoError) {
        *error = path + " is not valid JSON: " + parse.errorString().toStdString() + " at " +
                 TextPosition(text, parse.offset);
        return false;
    }
    std::string problem;
    // Run only on text that parsed.
    if (JsonTextProblem(text, &problem)) {
        *error = path + ": " + problem;
        return false;
    }
    // For a document that is an array, object() is empty, so the message reports the format as "".
    QJsonObject root = document.object();
    std::string format = root.value("format").toString().toStdString();
    if (!document.isObject() || format != PARAMETER_FILE_FORMAT) {
        *error = path + " is not a qentool parameter file (its \"format\" is \"" + format +
                 "\", not \"" + PARAMETER_FILE_FORMAT + "\")";
        return false;
    }
    double version = 0;
    // 0 or 1.5 is refused here; 2 passes this check but fails the next while
    // PARAMETER_FILE_VERSION is 1.
    if (!wholeNumber(root.value("version"), &version) || version < 1) {
        *error = path + ": \"version\" is missing or not a whole number from 1 up";
        return false;
    }
    if (version > PARAMETER_FILE_VERSION) {
        *error = path + " was written by a newer qentool (format version " +
                 QString::number(version, 'f', 0).toStdString() + "); this one reads version " +
                 std::to_string(PARAMETER_FILE_VERSION);
        return false;
    }
    if (!root.value("registers").isArray()) {
        *error = path + ": \"registers\" is missing or not a list";
        return false;
    }
    ParameterFile read;
    // These three are optional: a missing or non-string value gives an empty string.
    read.saved = root.value("saved").toString().toStdString();
    read.program = root.value("program").toString().toStdString();
    read.port = root.value("port").toString().toStdString();
    QJsonArray registers = root.value("registers").toArray();
    if (registers.isEmpty()) {
        *error = path + " holds no registers";
        return false;
    }
    std::map<int, size_t> seen;
    // *file is set only after every entry passes, so a failed read leaves it unchanged.
    for (qsizetype i = 0; i < registers.size(); ++i) {
        SavedRegister saved;
        if (!readEntry(registers.at(i), static_cast<size_t>(i), seen, &saved, &read.warnings,
                       error)) {
            *error = path + ": " + *error;
            return false;
        }
        read.registers.push_back(saved);
    }
    *file = std::move(read);
    return true;
}

// One entry per catalogue register, in catalogue order, with raw cut to int from the item's value.
QByteArray ParameterFileBytes(const std::string &port) {
    QJsonArray registers;
    for (const RegisterInfo &info : ParameterCatalogue()) {
        double raw = info.item->value;
        QJsonObject entry;
        entry["address"] = info.address;
        entry["table"] = info.table;
        entry["label"] = qs(info.originalLabel); // the file's words are the panel's own
        entry["raw"] = static_cast<int>(raw);
        entry["value"] = std::round(info.display(raw) * 10000.0) / 10000.0;
        entry["unit"] = qs(info.unit);
        registers.append(entry);
    }
    QJsonObject root;
    root["format"] = PARAMETER_FILE_FORMAT;
    root["version"] = PARAMETER_FILE_VERSION;
    // Local time carrying its UTC offset, so the ISO text ends in an offset such as +01:00.
    root["saved"] = QDateTime::currentDateTime()
                        .toOffsetFromUtc(QDateTime::currentDateTime().offsetFromUtc())
                        .toString(Qt::ISODate);
    root["program"] = QString("qentool ") + QENTOOL_VERSION;
    root["port"] = qs(port);
    root["registers"] = registers;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The bytes are built in full first and then saved in one call.
bool WriteParameterFile(const std::string &path, const std::string &port, std::string *error) {
    return SaveFileAtomically(path, ParameterFileBytes(port), error);
}
