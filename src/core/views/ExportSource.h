#pragma once
// What the list exporters read: the columns a list shows, under their
// captions, and its rows in the displayed order.
//
// Thread-safety: as the object behind it (GUI thread for a list model).

#include <QByteArray>
#include <QString>

class ExportSource {
public:
    enum class Kind { Text, Number, Money, Date };

    virtual ~ExportSource() = default;
    // The list's name: the workbook's sheet name.
    virtual QString title() const { return QString(); }
    virtual int columnCount() const = 0;
    virtual QString caption(int column) const = 0;
    virtual Kind kind(int column) const = 0;
    // Width on screen, in pixels.
    virtual int widthPixels(int column) const = 0;
    virtual int rowCount() const = 0;
    // Appends the cell's text as the list shows it, in UTF-8.
    virtual void appendText(int row, int column, QByteArray &out) const = 0;
    // The cell's number, when it holds one.
    virtual bool number(int row, int column, double *value) const = 0;
};
