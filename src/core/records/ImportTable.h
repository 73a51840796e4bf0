#pragma once
// A table read for the contract import, row by row: the sheets of a
// workbook or the one table of a CSV file. Rows without any text are left
// out; each row keeps the number a spreadsheet shows for it (the first is 1).
//
// Thread-safety: one thread at a time.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class ImportTable {
public:
    struct Cell {
        QString text;          // as written; for a number, its plain form
        QString trimmed;       // text without the blanks around it (its data when it has none)
        double number = 0;     // when isNumber
        bool isNumber = false;
        bool isDate = false;   // a number in a date format: days since the table's epoch
    };
    struct Row {
        int number = 0;
        QList<Cell> cells; // by column, from A; a missing cell is empty
    };

    // Excel's own limits, which no genuine table passes: a file past them
    // is refused before it takes the memory of the whole.
    static constexpr qsizetype kMaxCellLength = 32767; // characters of one cell
    static constexpr int kMaxColumns = 16384;
    static QString cellTooLong()
    {
        using namespace Qt::StringLiterals;
        return u"超过 32767 个字符（Excel 单元格的上限）"_s;
    }

    virtual ~ImportTable() = default;
    virtual QStringList sheetNames() const = 0;
    // Goes to the first row of the sheet; false with `error` when it cannot be read.
    virtual bool start(int sheet, QString *error) = 0;
    // The next row with text; false at the end, and with `error` set when
    // the rest cannot be read.
    virtual bool next(Row *row, QString *error) = 0;
    // How far the reading is, in units of total().
    virtual qint64 done() const = 0;
    virtual qint64 total() const = 0;
    // The day of a date cell's number; null when out of range.
    virtual QDate dateOf(double serial) const = 0;

    // A cell of the text. Trimmed while read, on the reading thread: the
    // checks of every field take it so.
    static Cell textCell(QString text)
    {
        Cell cell;
        const QStringView view = QStringView(text).trimmed();
        cell.trimmed = view.size() == text.size() ? text : view.toString();
        cell.text = std::move(text);
        return cell;
    }
};
