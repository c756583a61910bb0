/*
 * Asks the user a yes-or-cancel question in a modal box, unless a test has installed an answerer,
 * which then gets only the text and decides in the user's place.
 */
#include "tools/desktop/question.h"

#include <QMessageBox>
#include <QPushButton>

namespace {
std::function<bool(const std::string &)> answerer;
} // namespace

void SetQuestionAnswerer(std::function<bool(const std::string &text)> answer) {
    answerer = std::move(answer);
}

bool AskUser(QWidget *parent, const std::string &title, const std::string &text,
             const std::string &yes) {
    // With an answerer set, no box is shown, and the title and button words are not passed to it.
    if (answerer)
        return answerer(text);
    QMessageBox box(QMessageBox::Question, QString::fromStdString(title),
                    QString::fromStdString(text), QMessageBox::NoButton, parent);
    QPushButton *go = box.addButton(QString::fromStdString(yes), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel); // Enter does the harmless thing
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == go;
}
