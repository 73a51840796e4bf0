#pragma once
// veskcont export-ics BOOK OUT.ics [--password-stdin]: the book's calendar
// (see CalendarExport.h) without a window. Errors go to `err` in Chinese;
// the result is the process's exit code (0 written, 1 failed, 2 misused).

#include <QStringList>

class QIODevice;
class QTextStream;

int runExportIcs(const QStringList &args, QIODevice &in, QTextStream &out, QTextStream &err);
