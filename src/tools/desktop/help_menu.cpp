/*
 * Gives the menu bar's Help entry a menu of two actions. "Manual" brings up one ManualWindow,
 * built at the start and kept hidden until it is asked for. That window shows the Markdown manual
 * carried in the program's resources, with its wide pictures scaled down. "About" opens a message
 * box with the version and licence.
 */
#include "tools/desktop/help_menu.h"

#include "platform/qt_view.h"
#include "qentool_version.h"
#include "tools/desktop/tool_window.h"

#include <QAction>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

const char *const HOME = "https://github.com/qentool/qentool";

// The technician's manual (docs/MANUAL.md), carried inside the program with its pictures.
class ManualWindow : public ToolWindow {
  public:
    explicit ManualWindow(QWidget *parent)
        : ToolWindow(parent, "MANUAL_WINDOW", "qentool manual", Qt::Window) {
        auto *layout = new QVBoxLayout(this);
        text_ = new QTextBrowser(this);
        text_->setObjectName("MANUAL_TEXT");
        text_->setOpenExternalLinks(true);
        // Image names in the Markdown are looked up in this resource folder; fitPictures reads
        // from the same folder.
        text_->setSearchPaths({":/qentool/docs"}); // where its pictures are
        QFile manual(":/qentool/docs/MANUAL.md");
        // If the resource cannot be opened, the window simply opens empty, with no message.
        if (manual.open(QIODevice::ReadOnly))
            text_->setMarkdown(QString::fromUtf8(manual.readAll()));
        // Must come after setMarkdown, because it walks the image fragments of the document that
        // setMarkdown built.
        fitPictures(560);
        layout->addWidget(text_, 1);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        addCloseButton(buttons);
        layout->addLayout(buttons);
        sizeWithinScreen(QSize(760, 820));
    }

  private:
    // The pictures at most width wide (their height in proportion), so the text reads
    // without scrolling sideways.
    void fitPictures(int width) {
        QTextDocument *document = text_->document();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                QTextFragment fragment = it.fragment();
                if (!fragment.charFormat().isImageFormat())
                    continue;
                QTextImageFormat image = fragment.charFormat().toImageFormat();
                QImage picture(":/qentool/docs/" + image.name());
                // A picture that cannot be loaded, or that is already no wider than width, keeps
                // its own size.
                if (picture.isNull() || picture.width() <= width)
                    continue;
                image.setWidth(width);
                // For example, a 1120×800 picture at width 560 gets 800*560/1120 = 400;
                // multiplying before dividing keeps integer division from losing the proportion.
                image.setHeight(picture.height() * width / picture.width());
                QTextCursor cursor(document);
                cursor.setPosition(fragment.position());
                cursor.setPosition(fragment.position() + fragment.length(),
                                   QTextCursor::KeepAnchor);
                // Selecting exactly the fragment and setting its character format swaps in the
                // sized image format.
                cursor.setCharFormat(image);
            }
    }

    QTextBrowser *text_;
};

} // namespace

void AddHelpMenu(QAction *help, QWidget *mainWindow) {
    auto *menu = new QMenu(mainWindow);
    menu->setObjectName("MENU_HELP");
    // Built once here and parented to the main window; each "Manual" choice brings up this same
    // window again.
    auto *manual = new ManualWindow(mainWindow);
    QAction *read = menu->addAction("&Manual");
    read->setObjectName("HELP_MANUAL");
    QObject::connect(read, &QAction::triggered, manual, [manual] { BringUpWindow(manual); });
    QAction *about = menu->addAction("&About qentool");
    about->setObjectName("HELP_ABOUT");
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
