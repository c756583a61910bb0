/*
 * Compares two parameter files with no controller involved. compare() reads both files and shows
 * each one's path, save details and register count. It then fills a four-column table with one row
 * per register the two hold differently, in the order DiffParameterFiles returns them. A file that
 * cannot be read turns the summary into an error line and leaves the table empty. Each call starts
 * over, so the same window serves any number of pairs.
 */
#include "tools/desktop/file_diff_window.h"

#include "tools/common/words.h"

#include "platform/qt_view.h"
#include "tools/desktop/table_cell.h"
#include "tools/workshop/file_diff.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString qs(const std::string &text) {
    return QString::fromStdString(text);
}

// Gives, for example, "First file: a.par (saved <saved> from <port>, 120 registers)", where saved
// and port are printed exactly as the file holds them.
std::string fileLine(const char *which, const std::string &path, const ParameterFile &file) {
    return std::string(which) + ": " + path + " (saved " + file.saved + " from " + file.port +
           ", " + std::to_string(file.registers.size()) + " registers)";
}

} // namespace

FileDiffWindow::FileDiffWindow(QWidget *parent)
    : ToolWindow(parent, "FILE_DIFF", "Compare two files", Qt::Tool) {
    files_ = new QLabel(this);
    files_->setWordWrap(true);
    files_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary_ = new QLabel(this);
    summary_->setObjectName("FILE_DIFF_SUMMARY");
    summary_->setWordWrap(true);
    table_ = new QTableWidget(0, 4, this);
    table_->setObjectName("FILE_DIFF_TABLE");
    table_->setHorizontalHeaderLabels({"Register", "Label", "First file", "Second file"});
    table_->verticalHeader()->hide();
    table_->setWordWrap(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->horizontalHeader()->setStretchLastSection(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    addCloseButton(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(files_);
    layout->addWidget(summary_);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
}

void FileDiffWindow::compare(const std::string &first, const std::string &second) {
    // Emptied first, so a failed read shows no rows left over from the previous pair.
    table_->setRowCount(0);
    ParameterFile a, b;
    std::string error;
    // The && stops at the first failure, so the second file is not read then, and error holds the
    // reason from whichever read failed.
    bool read = ReadParameterFile(first, &a, &error) && ReadParameterFile(second, &b, &error);
    // The empty style on success undoes a previous failure's bold colour, which would otherwise
    // stay on the summary.
    summary_->setStyleSheet(read ? "" : "color: #c00000; font-weight: bold;");
    if (!read) {
        files_->setText(qs("First file: " + first + "\nSecond file: " + second));
        summary_->setText(qs("Not a usable parameter file, nothing compared: " + error));
    } else {
        files_->setText(
            qs(fileLine("First file", first, a) + "\n" + fileLine("Second file", second, b)));
        std::vector<FileDifference> differences = DiffParameterFiles(a, b);
        for (const FileDifference &d : differences) {
            int row = table_->rowCount();
            table_->insertRow(row);
            table_->setItem(row, 0, ReadOnlyCell(std::to_string(d.info.address)));
            table_->setItem(row, 1, ReadOnlyCell(d.info.label));
            table_->setItem(row, 2, ReadOnlyCell(SavedValueText(d.info, d.first)));
            table_->setItem(row, 3, ReadOnlyCell(SavedValueText(d.info, d.second)));
        }
        summary_->setText(differences.empty()
                              ? "The two files hold the same values."
                              : qs(PluralWithVerb(differences.size(), "register", "differs") +
                                   " (those in one file only last)."));
    }
    // Set on both paths to the text just shown, so a screen reader reads what is on screen.
    summary_->setAccessibleName(summary_->text());
    table_->resizeColumnsToContents();
    sizeWithinScreen(QSize(820, 480));
    BringUpWindow(this);
}
