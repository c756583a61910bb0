#include "tools/status_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

// A one-line text that shortens itself with "…" when its room is short, and shows it whole
// in its tooltip. Its accessible name is its whole text.
class ElidedLabel : public QFrame {
  public:
    // A filler asks for no more than its minimum and takes what room is left.
    ElidedLabel(QWidget *parent, const char *name, int minimumWidth, bool filler)
        : QFrame(parent), filler_(filler) {
        setObjectName(name);
        setMinimumWidth(minimumWidth);
        setSizePolicy(filler ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                      QSizePolicy::Preferred);
    }
    void setText(const std::string &text) {
        QString q = QString::fromStdString(text);
        if (q == text_)
            return;
        text_ = q;
        setAccessibleName(q);
        setToolTip(q);
        updateGeometry();
        update();
    }
    const QString &text() const { return text_; }
    // The text's colour (invalid: the palette's own) and weight.
    void setLook(const QColor &color, bool bold) {
        if (color == color_ && bold == font().bold())
            return;
        color_ = color;
        QFont f = font();
        f.setBold(bold);
        setFont(f);
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        int width = filler_ ? minimumWidth() : fontMetrics().horizontalAdvance(text_) + 4;
        return QSize(width, fontMetrics().height() + 4);
    }
    QSize minimumSizeHint() const override {
        return QSize(minimumWidth(), fontMetrics().height() + 4);
    }

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setPen(color_.isValid() ? color_ : palette().color(QPalette::WindowText));
        QString shown = fontMetrics().elidedText(text_, Qt::ElideRight, width() - 4);
        painter.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }

  private:
    QString text_;
    QColor color_;
    bool filler_;
};

StatusBar::StatusBar(QWidget *parent) : QFrame(parent) {
    setObjectName("STATUS_BAR");
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(12);
    // The port and the link's state keep their whole text where they can; the faults and
    // the last write share what is left.
    port_ = new ElidedLabel(this, "STATUS_PORT", 100, false);
    link_ = new ElidedLabel(this, "STATUS_LINK", 200, false);
    faults_ = new ElidedLabel(this, "STATUS_FAULTS", 100, true);
    write_ = new ElidedLabel(this, "STATUS_WRITE", 100, true);
    recording_ = new ElidedLabel(this, "STATUS_RECORDING", 100, false);
    recording_->setLook(QColor(0xb0, 0x00, 0x00), true);
    recording_->hide();
    layout->addWidget(port_);
    layout->addWidget(link_);
    layout->addWidget(faults_, 2);
    layout->addWidget(write_, 3);
    layout->addWidget(recording_);
    faults_->setCursor(Qt::PointingHandCursor);
    faults_->installEventFilter(this);
}

void StatusBar::setPort(const std::string &text) {
    port_->setText(text);
}

void StatusBar::setLink(const std::string &text, bool live) {
    link_->setLook(live ? QColor(0x1b, 0x6e, 0x1b) : QColor(0xa0, 0x40, 0x00), true);
    link_->setText(text);
}

void StatusBar::setFaults(const std::string &text, bool current) {
    bool any =
        text.find("fault:") != std::string::npos || text.find("faults:") != std::string::npos;
    faults_->setLook(!current ? QColor(Qt::gray) : any ? QColor(0xc0, 0, 0) : QColor(), false);
    faults_->setText(text);
}

void StatusBar::setLastWrite(const std::string &text) {
    write_->setText(text);
}

void StatusBar::setRecording(const std::string &text) {
    recording_->setText(text);
    recording_->setVisible(!text.empty());
}

bool StatusBar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == faults_ && event->type() == QEvent::MouseButtonRelease && onFaultsClicked) {
        onFaultsClicked();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
