#pragma once
// Writing a list to a file: a real .xlsx workbook (amounts as numeric cells
// in a money format), an HTML table, or tab-separated text, all UTF-8.
// Every column of the source under its caption, every row in order.
//
// Thread-safety: the writers touch nothing but the source and the file; run
// them on the source's thread.

#include <QString>

#include <functional>
#include <stdexcept>

class ExportSource;

// Numbers as the commands name them.
enum class ExportFormat { Excel = 1, Html = 2, Text = 3 };

class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Called now and then with the rows written so far.
using ExportProgress = std::function<void(int rowsDone, int rowsTotal)>;

// Writes the file, replacing one that exists. Throws ExportError with the
// text "不能创建导出输出文件" when the file cannot be created or written.
void exportList(const ExportSource &source, ExportFormat format, const QString &path,
                const ExportProgress &progress = {});

// "xlsx", "html" or "txt".
QString exportExtension(ExportFormat format);
// The save dialog's filter: "*.xlsx (*.xlsx)" and so on.
QString exportDialogFilter(ExportFormat format);
// The chosen name with its extension replaced by (or, without one, given)
// the format's: report.txt -> report.xlsx.
QString exportFileName(const QString &chosen, ExportFormat format);
