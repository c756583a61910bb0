// GUI tests run on the real Qt view, offscreen, with the program's own backends.
#include "platform/posix_serial.h"
#include "platform/qt_view.h"
#include "platform/rs232lib.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The offscreen platform reports every window feature it lacks; that is noise here.
void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (type != QtDebugMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}
} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietHandler);
    // Window positions and the last port are remembered in the user's configuration
    // folder, snapshots kept in the data folder: the tests keep theirs apart (and so do
    // the programs they start).
    QTemporaryDir configuration, data;
    qputenv("XDG_CONFIG_HOME", configuration.path().toUtf8());
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    platform::SetViewFactory(CreateQtView);
    SetDefaultSerialBackend(&PosixSerialBackend());
    return RUN_ALL_TESTS();
}
