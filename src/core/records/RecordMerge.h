#pragma once
// Merging a refused save field by field: what the form read (the base),
// what the user has in the form now (mine) and the row as another user
// saved it since (theirs). A field only one side changed takes that side's
// value, so neither user's work is lost; a field both changed to different
// values is a conflict the user decides.
//
// Thread-safety: plain functions over values.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// One field a form writes: its column and where it lives in the record.
template <typename Record>
struct RecordField {
    QString column;
    std::variant<QString Record::*, std::optional<double> Record::*, double Record::*, QDate Record::*> member;
};

template <typename Record>
struct MergedRecord {
    // Theirs (with its row version) carrying every field only mine changed;
    // a conflicting field holds mine until the user decides otherwise.
    Record record;
    QStringList conflicts; // the conflicting fields' columns, in the fields' order
};

template <typename Record>
MergedRecord<Record> mergeRecords(const QList<RecordField<Record>> &fields, const Record &base, const Record &mine,
                                  const Record &theirs)
{
    MergedRecord<Record> out{theirs, {}};
    for (const RecordField<Record> &field : fields) {
        std::visit(
            [&](auto member) {
                const bool mineChanged = !(mine.*member == base.*member);
                if (!mineChanged)
                    return;
                if (!(theirs.*member == base.*member) && !(theirs.*member == mine.*member))
                    out.conflicts << field.column;
                out.record.*member = mine.*member;
            },
            field.member);
    }
    return out;
}

// Copies one field (by its column) from `from` into `to`; false when no field has that column.
template <typename Record>
bool copyField(const QList<RecordField<Record>> &fields, const QString &column, Record &to, const Record &from)
{
    for (const RecordField<Record> &field : fields) {
        if (field.column != column)
            continue;
        std::visit([&](auto member) { to.*member = from.*member; }, field.member);
        return true;
    }
    return false;
}
