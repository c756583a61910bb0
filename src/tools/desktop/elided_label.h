// A one-line text that shortens itself with "…" when its room is short (and only then),
// and shows it whole in its tooltip. Its accessible name is its whole text. One that must
// never be cut (the link's state) asks for its whole width.
#pragma once

#include <QColor>
#include <QLabel>

#include <string>

class ElidedLabel : public QLabel {
  public:
    ElidedLabel(QWidget *parent, const char *name, int minimumWidth);
    void setWholeText(const std::string &text);
    const QString &wholeText() const { return whole_; }
    // The text's colour (invalid: the palette's own) and weight.
    void setLook(const QColor &color, bool bold);
    // Never cut short: the layout gives it its whole text's width, taking it from others.
    void setNeverCut(bool neverCut);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private:
    static constexpr int SLACK = 8; // rounding in the text's measure, the style's padding
    void fit();
    void applyMinimum();

    int minimum_;
    QString whole_;
    bool neverCut_ = false;
};
