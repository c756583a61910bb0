#include "tools/desktop/plot_value_list.h"

#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace {

constexpr int RECORD_ROLE = Qt::UserRole;
constexpr int CURSOR_ROLE = Qt::UserRole + 1;

// The row as usual (tick, colour, name), then the value at the cursor at its right end.
class ValueDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        QString value = index.data(CURSOR_ROLE).toString();
        if (value.isEmpty())
            return;
        painter->save();
        painter->setPen(option.palette.color(
            option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->drawText(option.rect.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                          value);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        QFont bold = option.font;
        bold.setBold(true);
        // Room for a value beside the name: "-999.00 RPM" (a longer one runs into the name's
        // room only when the name is short).
        return size + QSize(QFontMetrics(bold).horizontalAdvance("-999.00 RPM") + 12, 0);
    }
};

QIcon swatch(const QColor &colour) {
    QPixmap square(12, 12);
    square.fill(colour);
    return QIcon(square);
}

} // namespace

PlotValueList::PlotValueList(QWidget *parent) : QListWidget(parent) {
    setObjectName("PLOT_VALUES");
    setAccessibleName("Values to plot");
    setItemDelegate(new ValueDelegate(this));
    // As wide as its rows, no wider: the rest of the width is the charts'.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

QSize PlotValueList::sizeHint() const {
    return QSize(minimumWidth(), QListWidget::sizeHint().height());
}

void PlotValueList::addValue(const QString &name, int record, const QColor &colour,
                             const QString &chart) {
    auto *item = new QListWidgetItem(swatch(colour), name, this);
    item->setToolTip("On the chart \"" + chart + "\"");
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    item->setData(RECORD_ROLE, record);
    setMinimumWidth(std::max(minimumWidth(), sizeHintForColumn(0) + 8));
}

void PlotValueList::setCursorValue(int record, const QString &text) {
    // Not a change of what is plotted: nobody watching the ticks hears of it.
    QSignalBlocker quiet(this);
    for (int i = 0; i < count(); ++i)
        if (recordOf(item(i)) == record && item(i)->data(CURSOR_ROLE).toString() != text) {
            item(i)->setData(CURSOR_ROLE, text);
            // A screen reader hears the value with the name.
            item(i)->setData(Qt::AccessibleTextRole,
                             text.isEmpty() ? item(i)->text() : item(i)->text() + " " + text);
        }
}

void PlotValueList::clearCursorValues() {
    for (int i = 0; i < count(); ++i)
        setCursorValue(recordOf(item(i)), QString());
}

int PlotValueList::recordOf(const QListWidgetItem *item) {
    return item->data(RECORD_ROLE).toInt();
}
