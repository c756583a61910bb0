/*
 * Keeps snapshots of the parameters as parameter files in a per-user data folder, named by time
 * and port so that name order is age order. SaveSnapshot writes one and removes the oldest beyond
 * SNAPSHOTS_KEPT. ListSnapshots reads them newest first and counts the registers that differ from
 * the controller. SnapshotKeeper::tick follows the journal and takes one snapshot per port
 * opening, once enough parameter tables have been read.
 */
#include "tools/snapshots.h"

#include "journal/link_journal.h"
#include "protocol/frame_view.h"
#include "protocol/results.h"
#include "registers/dataitem.h"
#include "tools/workshop.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cctype>

namespace {

// "ttyUSB0" of "/dev/ttyUSB0 — FT232R USB UART", safe in a file name.
std::string portPart(const std::string &port) {
    // E.g. "/dev/ttyUSB0 — FT232R USB UART" gives "/dev/ttyUSB0" and then "ttyUSB0"; with no '/',
    // find_last_of gives npos and npos + 1 is 0, so the whole word stays.
    std::string device = port.substr(0, port.find(' '));
    device = device.substr(device.find_last_of('/') + 1);
    std::string safe;
    // Any other character becomes '-', and an empty result becomes "port".
    for (char c : device)
        safe += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' ? c : '-';
    return safe.empty() ? "port" : safe;
}

QStringList snapshotFiles() {
    QDir folder(QString::fromStdString(SnapshotFolder()));
    QStringList names = folder.entryList({"*_*.json"}, QDir::Files, QDir::Name);
    return names; // oldest first: the names begin with the time
}

} // namespace

std::string SnapshotFolder() {
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath("qentool/snapshots").toStdString();
}

std::string SaveSnapshot(const std::string &port, std::string *error) {
    QDir folder(QString::fromStdString(SnapshotFolder()));
    if (!folder.mkpath(".")) {
        *error = "cannot make the folder " + SnapshotFolder();
        return {};
    }
    // Milliseconds keep two snapshots of one second apart, and the fixed-width form sorts by time.
    QString when = QDateTime::currentDateTime().toString("yyyy-MM-ddTHH-mm-ss-zzz");
    std::string path =
        folder.filePath(when + "_" + QString::fromStdString(portPart(port)) + ".json")
            .toStdString();
    if (!WriteParameterFile(path, port, error))
        return {};
    QStringList files = snapshotFiles();
    // Removes from the oldest end until SNAPSHOTS_KEPT remain, the new file included; e.g. 12
    // files with 10 kept removes the first 2.
    for (qsizetype i = 0; i + SNAPSHOTS_KEPT < files.size(); ++i)
        folder.remove(files[i]);
    return path;
}

std::vector<SnapshotInfo> ListSnapshots() {
    std::vector<SnapshotInfo> list;
    QDir folder(QString::fromStdString(SnapshotFolder()));
    QStringList files = snapshotFiles();
    std::reverse(files.begin(), files.end());
    for (const QString &name : files) {
        SnapshotInfo info;
        info.path = folder.filePath(name).toStdString();
        ParameterFile file;
        std::string error;
        // An unreadable file is still listed, with only its path set.
        if (ReadParameterFile(info.path, &file, &error)) {
            info.saved = file.saved;
            info.port = file.port;
            info.registers = static_cast<int>(file.registers.size());
            info.differ = 0;
            for (const ComparedRegister &r : CompareWithController(file))
                info.differ += r.differs;
        }
        list.push_back(info);
    }
    return list;
}

std::string SnapshotKeeper::tick(const std::string &port) {
    for (const JournalEntry &e : JournalSince(seen_)) {
        // seen_ holds the last sequence number handled and is passed to JournalSince on the next
        // call.
        seen_ = e.seq;
        if (e.event == JournalEvent::PortOpened) {
            open_ = true;
            taken_ = false;
            read_.clear();
        } else if (e.event == JournalEvent::PortClosed || e.event == JournalEvent::PortLost) {
            open_ = false;
        } else if (e.event == JournalEvent::Reply && e.result == UNPACK_READ_STORED) {
            int start = FrameView(e.request.data()).address();
            // The live block's reads do not count; each other start address counts once toward the
            // table total.
            if (start != DATAITEM_OR_ADDRESS &&
                std::find(read_.begin(), read_.end(), start) == read_.end())
                read_.push_back(start);
        }
    }
    // Nothing until the port is open, no snapshot has been taken since it opened, and
    // PARAMETER_TABLE_COUNT distinct reads are seen; a close keeps read_, a new opening clears it.
    if (!open_ || taken_ || read_.size() < PARAMETER_TABLE_COUNT)
        return {};
    // Set before saving, so a failed save is not tried again until the next opening; its reason
    // stays in error_.
    taken_ = true;
    error_.clear();
    return SaveSnapshot(port, &error_);
}
