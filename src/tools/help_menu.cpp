/*
 * Fills the menu bar's Help entry with two actions. Manual brings up a window showing the README
 * read from the program's resources; that window is made once, with the main window as parent, and
 * kept. About shows a message box with the version and the project's home.
 */
#include "tools/help_menu.h"

#include "platform/qt_view.h"
#include "qentool_version.h"
#include "tools/tool_window.h"

#include <QAction>
#include <QFile>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

const char *const HOME = "https://github.com/qentool/qentool";

// The README, carried inside the program (its pictures stay outside).
class ManualWindow : public ToolWindow {
  public:
    explicit ManualWindow(QWidget *parent)
        : ToolWindow(parent, "MANUAL_WINDOW", "qentool manual", Qt::Window) {
        auto *layout = new QVBoxLayout(this);
        text_ = new QTextBrowser(this);
        text_->setObjectName("MANUAL_TEXT");
        text_->setOpenExternalLinks(true);
        QFile readme(":/qentool/README.md");
        // If the resource cannot be opened, the window still opens, with no text.
        if (readme.open(QIODevice::ReadOnly))
            text_->setMarkdown(QString::fromUtf8(readme.readAll()));
        layout->addWidget(text_, 1);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        addCloseButton(buttons);
        layout->addLayout(buttons);
        sizeWithinScreen(QSize(760, 820));
    }

  private:
    QTextBrowser *text_;
};

} // namespace

void AddHelpMenu(QAction *help, QWidget *mainWindow) {
    auto *menu = new QMenu(mainWindow);
    menu->setObjectName("MENU_HELP");
    auto *manual = new ManualWindow(mainWindow);
    QAction *read = menu->addAction("&Manual");
    read->setObjectName("HELP_MANUAL");
    // The manual window is the connection's context, so the action does nothing once that window
    // is gone.
    QObject::connect(read, &QAction::triggered, manual, [manual] { BringUpWindow(manual); });
    QAction *about = menu->addAction("&About qentool");
    about->setObjectName("HELP_ABOUT");
    // Both %2 in the text are filled by the one arg that follows the version.
    QObject::connect(about, &QAction::triggered, mainWindow, [mainWindow] {
        QMessageBox::about(
            mainWindow, "About qentool",
            QString("<p><b>qentool %1</b></p>"
                    "<p>A service and configuration tool for the motor controller of light "
                    "electric vehicles: live data, faults, parameters, test modes, over a "
                    "USB-serial adapter (Modbus RTU).</p>"
                    "<p>MIT licence. <a href=\"%2\">%2</a></p>")
                .arg(QENTOOL_VERSION, HOME));
    });
    help->setMenu(menu);
}
