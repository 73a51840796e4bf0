#pragma once
// The rows of one loaded list, packed. Every row is one record in a byte
// arena: a varint header of cell descriptors (length and type) followed by
// the cells' bytes (UTF-8 text as the book holds it, 8-byte numbers, blob
// bytes). A cell becomes a QString or QVariant only when someone asks for
// it, so 100,000 rows of 35 fields cost about what their text weighs.
//
// Thread-safety: none; one thread at a time. Reading from several threads
// while nobody writes is safe.

#include "views/ByteArena.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class Stmt;

class RowStore {
public:
    enum CellType : quint8 { Null = 0, Integer = 1, Real = 2, Text = 3, Blob = 4 };

    // A view of one stored cell, valid until the store changes.
    struct Cell {
        CellType type = Null;
        const char *data = nullptr;
        qsizetype size = 0;

        bool isNull() const { return type == Null; }
        bool isNumber() const { return type == Integer || type == Real; }
        qint64 toInt64() const;
        // Numbers as they are; text parsed as a number (0 when it is none).
        double toDouble(bool *ok = nullptr) const;
        // Text decoded (UTF-8, or GB18030 for older books); numbers in their
        // plain form; blobs and NULL give an empty string.
        QString toString() const;
        QByteArrayView bytes() const { return QByteArrayView(data, size); }
        // NULL: an invalid QVariant; qint64, double, QString or QByteArray.
        QVariant toVariant() const;
    };

    RowStore();
    ~RowStore();
    RowStore(RowStore &&) noexcept;
    RowStore &operator=(RowStore &&) noexcept;
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;

    void clear();
    void setFields(const QStringList &fields);
    // Replaces the content with every row of the statement (already bound),
    // reusing the memory the old rows had. Throws DbError; the store is then
    // left empty.
    int load(Stmt &st);
    // The same in steps: start() takes the statement's fields and empties
    // the store; appendFrom() adds at most maxRows more rows and returns how
    // many it added (fewer once the statement has no more). Throws DbError;
    // the store is then left empty.
    void start(const Stmt &st);
    int appendFrom(Stmt &st, int maxRows);
    void appendRow(const QVariantList &values);

    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return int(m_fields.size()); }
    const QStringList &fields() const { return m_fields; }
    // Index of a field, compared without regard to ASCII case; -1 if none.
    int fieldIndex(const QString &name) const;

    Cell cell(int row, int column) const;
    QVariant value(int row, int column) const { return cell(row, column).toVariant(); }
    // Rewrites one cell (the row is stored anew at the arena's end).
    void setValue(int row, int column, const QVariant &value);

    // Bytes held by the store (arena blocks and row table).
    qsizetype memoryUsed() const;

private:
    struct Input;
    static void fromVariant(Input &c, const QVariant &v, QByteArray &hold);
    template <typename Fill> int appendRows(Stmt &st, int maxRows, Fill fill);
    void writeRow(const Input *cells, int count);

    QStringList m_fields;
    std::vector<const char *> m_rows;
    ByteArena m_arena;
};
