// qentool's entry point: reads the command line, chooses the platform's view and serial
// backends, starts the simulator in demo mode, wires the tools in and runs the program.
#include "app/mainwin.h"
#include "platform/posix_serial.h"
#include "platform/process.h"
#include "platform/qt_view.h"
#include "platform/rs232lib.h"
#include "platform/userint.h"
#include "qentool_version.h"
#include "serial/fast_live_data.h"
#include "tools/cli/command_line.h"
#include "tools/cli/options.h"
#include "tools/common/language.h"
#include "tools/desktop/desktop_tools.h"
#include "ui/panels.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The Qt view, with the panels' language installed before the first panel is built.
platform::ViewBackend *CreateViewInChosenLanguage(int argc, char **argv) {
    platform::ViewBackend *view = CreateQtView(argc, argv);
    std::string error;
    if (view && !InstallLanguage(EnglishChosen(RememberedLanguage()), &error))
        std::fprintf(stderr, "qentool: %s\n", error.c_str());
    return view;
}

} // namespace

int main(int argc, char *argv[]) {
    AppOptions options;
    std::string error;
    if (!ParseOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "qentool: %s (see qentool --help)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("qentool %s\n", QENTOOL_VERSION);
        return 0;
    }

    // A test plan reads its live values as they come: about 20 a second.
    SetFastLiveData(options.fast || options.job == Job::Test);
    SetLineTurnaroundMs(options.turnaroundMs);
    bool headless = options.job != Job::None; // a job needs no display
    if (!headless)
        platform::SetViewFactory(CreateViewInChosenLanguage);
    SetDefaultSerialBackend(&PosixSerialBackend());

    int simulator = -1;
    bool connect = options.connect;
    ToolsOptions tools;
    if (options.demo) {
        std::string device;
        simulator =
            StartHelperProcess(ExecutableDir() + "/qensim", {"--line-timing", "--exit-with-parent"},
                               "/dev/", 5000, &device);
        if (simulator < 0) {
            std::fprintf(stderr, "qentool: cannot start the simulator: %s\n", device.c_str());
            return 1;
        }
        AddSerialDevice(device);
        tools.demoDevice = device;
        connect = true;
    }
    for (const auto &device : options.ports)
        AddSerialDevice(device);
    tools.portsNamed = !options.ports.empty();
    tools.recording = options.openRecording;

    // The panels and the callbacks they name are part of the program.
    RegisterUserInterfaceResources();
    RegisterMainwinCallbacks();
    int status;
    if (headless) {
        // The report lays out text: fonts need a GUI application, on no display.
        std::unique_ptr<QGuiApplication> fonts;
        if (options.job == Job::Report || !options.testReport.empty()) {
            static char platform[] = "QT_QPA_PLATFORM=offscreen";
            putenv(platform);
            fonts = std::make_unique<QGuiApplication>(argc, argv);
        }
        // The jobs speak the language the window would (the register labels, the report).
        UseEnglish(EnglishChosen(RememberedLanguage()));
        status = RunCommandLineJob(options);
    } else {
        // The tools beside the system, wired in here and nowhere else.
        DesktopTools desktop(tools);
        status = WinMain(argc, argv, connect, &desktop);
    }
    CloseRunTime();
    StopHelperProcess(simulator);
    return status;
}
