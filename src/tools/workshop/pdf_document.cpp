#include "tools/workshop/pdf_document.h"

#include "qentool_version.h"

#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QThread>

QByteArray PdfOfHtml(const QString &html, const QString &title) {
    QByteArray pdf;
    // Laid out on a thread of Qt's own: the text layout wants its timers, which a job's
    // plain thread has not.
    QThread *writer = QThread::create([&] {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QString("qentool ") + QENTOOL_VERSION);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        QTextDocument document;
        // No ligatures: "ﬀ" in "coeff" would leave the PDF's text unsearchable for "ff".
        QFont font = document.defaultFont();
        font.setStyleStrategy(QFont::PreferNoShaping);
        document.setDefaultFont(font);
        document.setHtml(html);
        document.print(&writer);
    });
    writer->start();
    writer->wait();
    delete writer;
    return pdf;
}
