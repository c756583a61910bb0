#include "tools/status_bar.h"

#include <QEvent>
#include <QLabel>
#include <QResizeEvent>

// A one-line text that shortens itself with "…" when its room is short (and only then),
// and shows it whole in its tooltip. Its accessible name is its whole text.
class ElidedLabel : public QLabel {
  public:
    ElidedLabel(QWidget *parent, const char *name, int minimumWidth) : QLabel(parent) {
        setObjectName(name);
        setMinimumWidth(minimumWidth);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setTextFormat(Qt::PlainText);
    }
    void setWholeText(const std::string &text) {
        QString q = QString::fromStdString(text);
        if (q == whole_)
            return;
        whole_ = q;
        setAccessibleName(q);
        updateGeometry();
        fit();
    }
    const QString &wholeText() const { return whole_; }
    // The text's colour (invalid: the palette's own) and weight.
    void setLook(const QColor &color, bool bold) {
        QString style = color.isValid() ? "color: " + color.name() + ";" : QString();
        if (style != styleSheet())
            setStyleSheet(style);
        if (font().bold() != bold) {
            QFont f = font();
            f.setBold(bold);
            setFont(f); // measured with the font it is drawn in
            updateGeometry();
            fit();
        }
    }
    QSize sizeHint() const override {
        QMargins m = contentsMargins();
        return QSize(fontMetrics().horizontalAdvance(whole_) + 2 * margin() + m.left() + m.right() +
                         SLACK,
                     QLabel::sizeHint().height());
    }
    QSize minimumSizeHint() const override {
        return QSize(minimumWidth(), QLabel::minimumSizeHint().height());
    }

  protected:
    void resizeEvent(QResizeEvent *event) override {
        QLabel::resizeEvent(event);
        fit();
    }

  private:
    static constexpr int SLACK = 8; // rounding in the text's measure, the style's padding

    void fit() {
        int room = contentsRect().width() - 2 * margin() - SLACK / 2;
        QString shown = fontMetrics().elidedText(whole_, Qt::ElideRight, room);
        if (shown != text())
            setText(shown);
        setToolTip(shown == whole_ ? QString() : whole_);
    }

    QString whole_;
};

StatusBar::StatusBar(QWidget *parent) : QStatusBar(parent) {
    setObjectName("STATUS_BAR");
    setSizeGripEnabled(false); // the window has its own edges
    setAccessibleName("Status");
    port_ = new ElidedLabel(this, "STATUS_PORT", 80);
    link_ = new ElidedLabel(this, "STATUS_LINK", 120);
    faults_ = new ElidedLabel(this, "STATUS_FAULTS", 80);
    write_ = new ElidedLabel(this, "STATUS_WRITE", 80);
    recording_ = new ElidedLabel(this, "STATUS_RECORDING", 80);
    recording_->setLook(QColor(0xb0, 0x00, 0x00), true);
    recording_->hide();
    // Each part is given its whole text where the window is wide enough; the faults and
    // the last write take what is left over.
    faults_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    write_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(port_);
    addWidget(link_);
    addWidget(faults_);
    addWidget(write_);
    addPermanentWidget(recording_);
    faults_->setCursor(Qt::PointingHandCursor);
    faults_->installEventFilter(this);
}

void StatusBar::setPort(const std::string &text) {
    port_->setWholeText(text);
}

void StatusBar::setLink(const std::string &text, bool live) {
    link_->setLook(live ? QColor(0x1b, 0x6e, 0x1b) : QColor(0xa0, 0x40, 0x00), true);
    link_->setWholeText(text);
}

void StatusBar::setFaults(const std::string &text, bool current) {
    bool any =
        text.find("fault:") != std::string::npos || text.find("faults:") != std::string::npos;
    faults_->setLook(!current ? QColor(Qt::gray) : any ? QColor(0xc0, 0, 0) : QColor(), false);
    faults_->setWholeText(text);
}

void StatusBar::setLastWrite(const std::string &text) {
    write_->setWholeText(text);
}

void StatusBar::setRecording(const std::string &text) {
    recording_->setWholeText(text);
    recording_->setVisible(!text.empty());
}

bool StatusBar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == faults_ && event->type() == QEvent::MouseButtonRelease && onFaultsClicked) {
        onFaultsClicked();
        return true;
    }
    return QStatusBar::eventFilter(watched, event);
}
