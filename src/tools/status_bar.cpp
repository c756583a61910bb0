#include "tools/status_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

// A one-line text that shortens itself with "…" when its room is short, and shows it whole
// in its tooltip. Its accessible name is its whole text.
class ElidedLabel : public QFrame {
  public:
    ElidedLabel(QWidget *parent, const char *name, int minimumWidth) : QFrame(parent) {
        setObjectName(name);
        setMinimumWidth(minimumWidth);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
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
    QSize sizeHint() const override {
        return QSize(fontMetrics().horizontalAdvance(text_) + 4, fontMetrics().height() + 4);
    }
    QSize minimumSizeHint() const override {
        return QSize(minimumWidth(), fontMetrics().height() + 4);
    }

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        QString shown = fontMetrics().elidedText(text_, Qt::ElideRight, width() - 4);
        painter.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }

  private:
    QString text_;
};

StatusBar::StatusBar(QWidget *parent) : QFrame(parent) {
    setObjectName("STATUS_BAR");
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(12);
    port_ = new ElidedLabel(this, "STATUS_PORT", 100);
    link_ = new ElidedLabel(this, "STATUS_LINK", 200);
    faults_ = new ElidedLabel(this, "STATUS_FAULTS", 100);
    write_ = new ElidedLabel(this, "STATUS_WRITE", 100);
    layout->addWidget(port_, 2);
    layout->addWidget(link_, 3);
    layout->addWidget(faults_, 2);
    layout->addWidget(write_, 4);
    faults_->setCursor(Qt::PointingHandCursor);
    faults_->installEventFilter(this);
}

void StatusBar::setPort(const std::string &text) { port_->setText(text); }

void StatusBar::setLink(const std::string &text, bool live) {
    link_->setStyleSheet(live ? "color: #1b6e1b; font-weight: bold;"
                              : "color: #a04000; font-weight: bold;");
    link_->setText(text);
}

void StatusBar::setFaults(const std::string &text, bool current) {
    bool any = text.find("fault:") != std::string::npos ||
               text.find("faults:") != std::string::npos;
    faults_->setStyleSheet(!current ? "color: gray;" : any ? "color: #c00000;" : "");
    faults_->setText(text);
}

void StatusBar::setLastWrite(const std::string &text) { write_->setText(text); }

bool StatusBar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == faults_ && event->type() == QEvent::MouseButtonRelease && onFaultsClicked) {
        onFaultsClicked();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
