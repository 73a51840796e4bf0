#pragma once
// Reading and writing contracts. Every value is bound; each change that
// touches several rows runs in one transaction. Failures are thrown as
// DbError carrying the database's message (or, for a refusal of our own,
// a sentence saying why); nothing is shown here.
//
// Thread-safety: the thread of the Db.

#include "records/ContractRecord.h"
#include "records/RecordMerge.h"

#include <QCollator>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <optional>

class Db;
class Stmt;

class ContractStore {
public:
    // The distinct earlier values offered by the name and contact boxes.
    struct Suggestions {
        QStringList names;  // ContName
        QStringList aNames; // ContAName
        QStringList bNames; // ContBName
        QStringList aUsers; // ContAUser
        QStringList bUsers; // ContBUser
    };

    explicit ContractStore(Db &db) : m_db(db) {}

    // The contract with this ID, on a server book with its row's version;
    // nullopt when there is none.
    std::optional<ContractRecord> load(const QString &id);
    bool exists(const QString &id);
    // Identifiers of the groups the contract is linked to.
    QList<int> linkedGroups(const QString &id);

    // Inserts the contract (RangeEdit 0) and links it to the groups, in one
    // transaction. Refused when a group no longer exists. Returns the new
    // row's version (empty on a file book).
    RowVersion insert(const ContractRecord &record, const QList<int> &groupIds = {});
    // Writes every form column of the contract (not ID, not RangeEdit); with
    // groupIds its links are replaced in the same transaction. False when
    // the contract no longer exists (nothing is written then). On a server
    // book a record with a version is written only over that version of the
    // row: when the row changed since, nothing is written and
    // ChangedMeanwhileError<ContractRecord> carries the row as stored now.
    bool update(const ContractRecord &record, const std::optional<QList<int>> &groupIds = std::nullopt);
    // Deletes the contracts with their payments, attachment rows, group
    // links and payment plans, all in one transaction.
    void remove(const QStringList &ids);

    // Distinct non-empty texts of each suggested column, each once however
    // it is stored, in suggestionOrder(). With `cancel`, stops between
    // columns once it is set (what is returned is then incomplete).
    Suggestions suggestions(const std::atomic_bool *cancel = nullptr);
    // The order of the suggestion lists: pinyin for Hanzi, which neither
    // byte order gives.
    static QCollator suggestionOrder();

    // The columns insert() and update() write besides ID and RangeEdit, and
    // a record's values in their order (NULL for an empty amount or date).
    static QStringList formColumns();
    static QVariantList formValues(const ContractRecord &record);
    // The statement reset and the same values bound to its parameters, and
    // `id` after them (`idFirst`: before them), for many rows in a row. On
    // a file book without variants, and the texts as UTF-8 in `buffer`,
    // which the statement reads until it is bound again, so no value is
    // copied on its own.
    static void bindFormValues(Stmt &st, const ContractRecord &record, const QString &id, bool idFirst,
                               QByteArray *buffer);
    // Where a form column lives in the record; null when the column is not of that kind.
    static QString ContractRecord::*textMember(const QString &column);
    static std::optional<double> ContractRecord::*amountMember(const QString &column);
    static QDate ContractRecord::*dateMember(const QString &column);
    // The same columns with their members, for merging a refused save.
    static const QList<RecordField<ContractRecord>> &formFields();

    // Message of the refusal when a chosen group is gone.
    static QString missingGroupMessage();
    // Message of the refusal when another user changed the contract since it was read.
    static QString changedMeanwhileMessage();

private:
    void writeLinks(const QString &id, const QList<int> &groupIds);

    Db &m_db;
};
