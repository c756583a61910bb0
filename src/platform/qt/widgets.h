// Widgets of our own for control kinds Qt has no widget for, and small conversions.
#pragma once

#include <QColor>
#include <QDoubleSpinBox>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>

class QToolButton;

namespace platform::qt {

inline QColor toQColor(int rgb) {
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}
inline QString qs(const std::string &text) {
    return QString::fromStdString(text);
}
// "__QUIT" -> "&QUIT": the marker makes the next letter the keyboard shortcut.
QString buttonText(const std::string &stored);
// A text of a panel's description as the user's language has it: through Qt's translation
// system (context "qentool", told apart by the control's or page's name). Without a
// translation installed, the text as it stands.
QString Shown(const std::string &text, const std::string &name);

// A round lamp in its on-colour or off-colour.
class LedWidget : public QWidget {
  public:
    explicit LedWidget(QWidget *parent);
    void setState(bool lit, int onColor, int offColor);
    bool lit() const { return lit_; }
    QSize sizeHint() const override { return QSize(20, 20); }

  protected:
    void paintEvent(QPaintEvent *) override;

  private:
    bool lit_ = false;
    QColor on_ = Qt::green;
    QColor off_ = Qt::gray;
};

// Two-position switch: the off-text and on-text side by side, the active one pressed.
class SwitchWidget : public QWidget {
  public:
    SwitchWidget(QWidget *parent, const std::string &offText, const std::string &onText);
    void setValue(int value);
    int value() const;
    std::function<void(int)> onUserChange;

  private:
    QToolButton *makeButton(const std::string &text);
    void choose(int value);
    QToolButton *off_;
    QToolButton *on_;
};

// A numeric box whose width does not follow its (unlimited) range.
class NumericBox : public QDoubleSpinBox {
  public:
    using QDoubleSpinBox::QDoubleSpinBox;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace platform::qt
