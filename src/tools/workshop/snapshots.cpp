#include "tools/workshop/snapshots.h"

#include "journal/link_journal.h"
#include "protocol/frame_view.h"
#include "protocol/results.h"
#include "registers/dataitem.h"
#include "tools/common/data_folder.h"
#include "tools/common/safe_files.h"
#include "tools/workshop/workshop.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

namespace {

// "ttyUSB0" of "/dev/ttyUSB0 — FT232R USB UART", safe in a file name.
std::string portPart(const std::string &port) {
    std::string device = port.substr(0, port.find(' '));
    device = device.substr(device.find_last_of('/') + 1);
    std::string safe;
    for (char c : device)
        safe += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' ? c : '-';
    return safe.empty() ? "port" : safe;
}

// Only the names this program gives its snapshots, "2026-12-13T05-09-01-490_ttyUSB0.json"
// (with "-2", "-3" after the port when that name was taken): whatever else lies in the
// folder is the user's, never listed as a snapshot nor pruned.
bool isSnapshotName(const QString &name) {
    static const QRegularExpression pattern(
        "^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{3}_[A-Za-z0-9.-]+\\.json$");
    return pattern.match(name).hasMatch();
}

// The snapshots in the folder, oldest first (the names begin with the time): regular files
// of the program's own names; a link is never one, whatever it points at.
QStringList snapshotFiles() {
    QDir folder(QString::fromStdString(SnapshotFolder()));
    QStringList names;
    for (const QString &name :
         folder.entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name)) {
        struct stat info {};
        std::string path = folder.filePath(name).toStdString();
        if (isSnapshotName(name) && lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            names << name;
    }
    return names;
}

} // namespace

std::string SnapshotFolder() {
    return UserDataFolder() + "/snapshots";
}

std::string SaveSnapshot(const std::string &port, std::string *error) {
    QDir folder(QString::fromStdString(SnapshotFolder()));
    if (!folder.mkpath(".")) {
        *error = "cannot make the folder " + SnapshotFolder();
        return {};
    }
    QString when = QDateTime::currentDateTime().toString("yyyy-MM-ddTHH-mm-ss-zzz");
    QByteArray bytes = ParameterFileBytes(port);
    // Never over another snapshot: two in the same millisecond (two ports of one name in
    // different folders, say) get a number after the port.
    std::string path;
    for (int n = 1;; ++n) {
        QString name = when + "_" + QString::fromStdString(portPart(port)) +
                       (n > 1 ? "-" + QString::number(n) : QString()) + ".json";
        path = folder.filePath(name).toStdString();
        bool exists = false;
        if (SaveNewFile(path, bytes, &exists, error))
            break;
        if (!exists || n >= 1000)
            return {};
    }
    QStringList files = snapshotFiles();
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
        seen_ = e.seq;
        if (e.event == JournalEvent::PortOpened) {
            open_ = true;
            taken_ = false;
            read_.clear();
        } else if (e.event == JournalEvent::PortClosed || e.event == JournalEvent::PortLost) {
            open_ = false;
        } else if (e.event == JournalEvent::Reply && e.result == UNPACK_READ_STORED) {
            int start = FrameView(e.request.data()).address();
            if (start != DATAITEM_OR_ADDRESS &&
                std::find(read_.begin(), read_.end(), start) == read_.end())
                read_.push_back(start);
        }
    }
    if (!open_ || taken_ || read_.size() < PARAMETER_TABLE_COUNT)
        return {};
    taken_ = true;
    error_.clear();
    return SaveSnapshot(port, &error_);
}
