// Snapshots in the user's data folder: names never shared, and pruning that touches the
// program's own files only.
#include "support/headless_system.h"
#include "tools/common/data_folder.h"
#include "tools/workshop/snapshots.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <set>

namespace {

class Snapshots : public HeadlessSystem {
  protected:
    void SetUp() override {
        HeadlessSystem::SetUp();
        setenv("XDG_DATA_HOME", data.path().toUtf8().constData(), 1);
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(SnapshotFolder())));
    }
    void TearDown() override {
        unsetenv("XDG_DATA_HOME");
        HeadlessSystem::TearDown();
    }
    QString inFolder(const QString &name) const {
        return QDir(QString::fromStdString(SnapshotFolder())).filePath(name);
    }
    void put(const QString &name, const QByteArray &text = "{}") const {
        QFile file(inFolder(name));
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
    QTemporaryDir data;
};

TEST_F(Snapshots, NamesAreNeverShared) {
    std::set<std::string> paths;
    std::string error;
    // Two ports of one device name in different folders, in the same millisecond or not.
    for (int i = 0; i < 6; ++i) {
        std::string path = SaveSnapshot(i % 2 ? "/tmp/a/tty" : "/tmp/b/tty", &error);
        ASSERT_FALSE(path.empty()) << error;
        EXPECT_TRUE(paths.insert(path).second) << path;
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
    }
    EXPECT_EQ(ListSnapshots().size(), 6u);
}

// Only names of the program's own exact form are pruned (the oldest beyond 100); the
// user's files and links in the folder are never listed, followed or deleted.
TEST_F(Snapshots, PruningTouchesTheProgramsOwnFilesOnly) {
    const QStringList users = {"!_keep.json", "1_my notes.json", "notes.txt"};
    for (const QString &name : users)
        put(name, "mine");
    ASSERT_TRUE(QFile::link(inFolder("!_keep.json"), inFolder("2020-01-01T00-00-00-000_tty.json")));
    for (int i = 0; i < SNAPSHOTS_KEPT; ++i) // old snapshots of the program's own
        put(QString("2021-01-01T00-00-00-%1_ttyUSB0.json").arg(i, 3, 10, QChar('0')));
    std::string error;
    std::string newest = SaveSnapshot("/dev/ttyUSB0", &error);
    ASSERT_FALSE(newest.empty()) << error;
    for (const QString &name : users)
        EXPECT_TRUE(QFileInfo::exists(inFolder(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo(inFolder("2020-01-01T00-00-00-000_tty.json")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(inFolder("2021-01-01T00-00-00-000_ttyUSB0.json")));
    EXPECT_TRUE(QFileInfo::exists(inFolder("2021-01-01T00-00-00-001_ttyUSB0.json")));
    std::vector<SnapshotInfo> listed = ListSnapshots();
    EXPECT_EQ(listed.size(), static_cast<size_t>(SNAPSHOTS_KEPT));
    EXPECT_EQ(listed.front().path, newest);
}

// A relative $XDG_DATA_HOME is ignored, as the XDG rule says.
TEST_F(Snapshots, ARelativeDataHomeIsIgnored) {
    setenv("XDG_DATA_HOME", "relative/folder", 1);
    EXPECT_EQ(UserDataFolder(), QDir::homePath().toStdString() + "/.local/share/qentool");
}

} // namespace
