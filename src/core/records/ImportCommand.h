#pragma once
// veskcont import BOOK FILE [--dry-run] [--password-stdin]
// [--existing skip|update|add] [--skip-refused] [--sheet NAME]: contracts
// taken in from a workbook or a CSV file without a window (see
// ContractImport.h). The summary goes to `out`, every refused row and
// error to `err`, in Chinese; the result is the process's exit code (0
// everything asked was written, 1 failed or refused, 2 misused).

#include <QStringList>

class QIODevice;
class QTextStream;

int runImport(const QStringList &args, QIODevice &in, QTextStream &out, QTextStream &err);
