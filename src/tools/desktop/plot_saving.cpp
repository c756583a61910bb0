/*
 * Writes what the plots show to files. The picture function titles a grab of the chart stack with
 * the shown span's wall-clock times and duration, paints the title in a bold strip above the grab,
 * encodes it as PNG in memory and saves it in one write. The CSV export counts the readings in the
 * range and writes them with the remembered CSV format. Both functions return a sentence saying
 * what happened, which includes the error text on failure.
 */
#include "tools/desktop/plot_saving.h"

#include "tools/common/csv_text.h"
#include "tools/common/safe_files.h"
#include "tools/common/wall_clock.h"
#include "tools/desktop/plot_charts.h"
#include "tools/live/plot_export.h"
#include "tools/live/plot_ticks.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

QString SavePlotPicture(const std::string &path, PlotCharts &charts, const QString &what,
                        long long fromMs, long long toMs, const QFont &font) {
    QDateTime start = WallClockOf(fromMs), end = WallClockOf(toMs);
    // The end repeats the date only when the span crosses midnight.
    QString title = what + start.toString("yyyy-MM-dd HH:mm:ss") + " to " +
                    end.toString(start.date() == end.date() ? "HH:mm:ss" : "yyyy-MM-dd HH:mm:ss") +
                    " (" + QString::fromStdString(DurationText(toMs - fromMs)) + ")";
    // The picture names what it shows: the charts' legends, for the grab only.
    charts.showLegends(true);
    // Legends are on only for this grab and hidden again right after.
    QPixmap grabbed = charts.stack()->grab();
    charts.showLegends(false);
    QFont bold = font;
    bold.setBold(true);
    // The title strip is two lines of the bold font, in logical pixels.
    int strip = QFontMetrics(bold).height() * 2;
    qreal ratio = grabbed.devicePixelRatio();
    // The grab is in device pixels, so the strip is scaled too. A 32-pixel strip at ratio 2 adds
    // 64 rows.
    QImage picture(grabbed.width(), grabbed.height() + static_cast<int>(strip * ratio),
                   QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setFont(bold);
        // With the ratio set on the image, coordinates are logical: the width is divided by the
        // ratio, leaving 10 px on each side.
        painter.drawText(QRect(10, 0, static_cast<int>(grabbed.width() / ratio) - 20, strip),
                         Qt::AlignLeft | Qt::AlignVCenter, title);
        painter.drawPixmap(0, strip, grabbed);
    }
    // The painter's scope has closed by here, so drawing is finished before encoding.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    std::string error;
    bool saved = SaveFileAtomically(path, png, &error);
    return QString::fromStdString(saved ? "Saved " + path : "Could not save the picture: " + error);
}

QString ExportPlotReadings(const std::string &path, const PlotHistory &history,
                           const std::vector<RegisterInfo> &values, long long fromMs,
                           long long toMs) {
    // The count in the message comes from the history's readings over the range, separately from
    // the CSV text.
    size_t rows = history.readings(fromMs, toMs).size();
    std::string text = PlotDataCsv(history, values, fromMs, toMs, CsvFormat::Remembered());
    std::string error;
    bool saved = SaveFileAtomically(path, QByteArray::fromStdString(text), &error);
    return QString::fromStdString(saved ? "Exported " + std::to_string(rows) + " readings of " +
                                              std::to_string(values.size()) + " values to " + path
                                        : "Could not export: " + error);
}
