#pragma once
// veskcont export-pdf BOOK OUT.pdf [--password-stdin]: the list of every
// contract, printed as the main window shows it (the book's shown columns,
// the footer), into an A4 PDF without a window. Errors go to `err` in
// Chinese; the result is the process's exit code (0 written, 1 failed,
// 2 misused). Needs a QApplication (any platform, offscreen will do).

#include <QStringList>

class QIODevice;
class QTextStream;

int runExportPdf(const QStringList &args, QIODevice &in, QTextStream &out, QTextStream &err);
