#pragma once
// A save refused because another user changed the record since the form
// read it. The form is filled with the two merged field by field: what only
// the other user changed is taken in, what only this user changed stays.
// The fields both changed, each differently, are listed (栏目, 您输入的,
// 其他用户保存的) and the user chooses per field which value stays; saved
// again, the merged record replaces the other user's version.
//
// Thread-safety: GUI thread only.

#include "records/RecordMerge.h"
#include "data/RowVersion.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <optional>

class QComboBox;
class QTableWidget;

class ChangedMeanwhileDialog : public QDialog {
    Q_OBJECT
public:
    // One field both users changed, as the form shows it.
    struct Difference {
        QString column;
        QString caption;
        QString typed;
        QString stored;
    };

    // A field the form shows: its column and the caption of its box.
    struct FieldCaption {
        QString column;
        QString caption;
    };

    // The fields that differ, in the order compared. Values are shown as the
    // form's boxes show them; a field without a caption is not shown.
    class Differences {
    public:
        void compare(const QString &column, const QString &caption, const QString &typed, const QString &stored);
        void compare(const QString &column, const QString &caption, const std::optional<double> &typed,
                     const std::optional<double> &stored);
        void compare(const QString &column, const QString &caption, double typed, double stored);
        void compare(const QString &column, const QString &caption, const QDate &typed, const QDate &stored);
        const QList<Difference> &list() const { return m_list; }

    private:
        void add(const QString &column, const QString &caption, const QString &typed, const QString &stored);

        QList<Difference> m_list;
    };

    ChangedMeanwhileDialog(const QString &message, const QList<Difference> &conflicts, QWidget *parent = nullptr);

    // The columns whose other user's value the user chose to keep.
    QStringList keptStored() const;

    // Tells of the refusal and lets the user decide the conflicts: this
    // dialog when some field shown conflicts, else only the message (the
    // other user's changes are in the form). Returns the columns whose
    // stored value stays.
    static QStringList decide(const QString &message, const QList<Difference> &conflicts, QWidget *parent);
    // What the refusal adds to the store's message, with conflicts and without.
    static QString conflictAdvice();
    static QString mergedAdvice();

    // The record the form shows after the refusal `e` of saving `typed`:
    // `base` (what the form read) merged with it and the stored row, the
    // conflicts decided by the user. Carries the row's new version. `shown`
    // lists the form's fields in the form's order.
    template <typename Record>
    static Record merge(const QList<RecordField<Record>> &fields, const QList<FieldCaption> &shown,
                        const Record &base, const Record &typed, const ChangedMeanwhileError<Record> &e,
                        QWidget *parent);

    QTableWidget *table() const { return m_table; }

private:
    QTableWidget *m_table = nullptr;
    QList<QComboBox *> m_choices;
    QStringList m_columns;
};

template <typename Record>
Record ChangedMeanwhileDialog::merge(const QList<RecordField<Record>> &fields, const QList<FieldCaption> &shown,
                                     const Record &base, const Record &typed, const ChangedMeanwhileError<Record> &e,
                                     QWidget *parent)
{
    const Record &stored = e.current();
    MergedRecord<Record> merged = mergeRecords(fields, base, typed, stored);
    Differences conflicts;
    for (const FieldCaption &f : shown) {
        if (!merged.conflicts.contains(f.column))
            continue;
        for (const RecordField<Record> &field : fields)
            if (field.column == f.column)
                std::visit([&](auto member) { conflicts.compare(f.column, f.caption, typed.*member, stored.*member); },
                           field.member);
    }
    // A conflicting field the form does not show keeps what the form holds.
    for (const QString &column : decide(e.message(), conflicts.list(), parent))
        copyField(fields, column, merged.record, stored);
    return merged.record;
}
