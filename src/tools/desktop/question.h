// A question put to the user before something that cannot be undone, which tests answer.
#pragma once

#include <functional>
#include <string>

class QWidget;

// true when the user chooses yes (the button saying what will be done), false on Cancel.
bool AskUser(QWidget *parent, const std::string &title, const std::string &text,
             const std::string &yes);
// Tests answer for the user (seeing the text); nullptr puts the question on screen again.
void SetQuestionAnswerer(std::function<bool(const std::string &text)> answerer);
