// HTML laid out into an A4 PDF with Qt's own writer (the parameter report, a test run's
// report). It needs a Qt GUI application for its fonts (the offscreen platform does, with
// no display).
#pragma once

#include <QByteArray>
#include <QString>

// The PDF's bytes, or empty when it could not be made.
QByteArray PdfOfHtml(const QString &html, const QString &title);
