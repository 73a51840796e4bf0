#pragma once
// Contracts taken in from a workbook (.xlsx) or a CSV file. The header row
// is matched to the contract's fields by the captions the lists show
// (the book's, the new book's, and "合同金额" for 合同总价); every row is
// checked by the rules of the contract form. Nothing is written while a
// row is refused, unless refused rows are skipped; what is written is
// written in one transaction. 合同编号 tells a row already in the book.
//
// Thread-safety: the thread of the Db.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Db;
class ImportTable;

enum class ExistingNumber { Skip, Update, Add };

struct ImportField {
    QString column; // e.g. u"ContNumber"
    QString caption;
    bool required = false;
};

struct ImportRefusal {
    int row = 0;        // as the spreadsheet numbers it, the header is 1
    QString column;     // the field's column, empty for the row as a whole
    QString caption;    // the field's caption
    QString reason;
    // "第 5 行“签订日期”：不能识别的日期“2024-13-01”"
    QString text() const;
};

struct ImportPreviewRow {
    int row = 0;
    QStringList values; // one per fields() entry, as it will be stored ("" when empty)
    QString refusal;    // empty when the row passes
    bool existing = false; // its 合同编号 is in the book already (or earlier in the file)
};

struct ImportOptions {
    QList<int> mapping; // one per source column: the index into fields(), or -1 to skip it
    ExistingNumber existing = ExistingNumber::Skip;
    bool skipRefused = false;
    bool dryRun = false;
};

struct ImportSummary {
    int added = 0, updated = 0, skippedExisting = 0, refusedRows = 0, groupsCreated = 0;
    QList<ImportRefusal> refusals;
    bool written = false;
    bool cancelled = false;
    bool dryRun = false;
    QString error; // the file could not be read to its end (nothing written)
    // One Chinese sentence or two, e.g.
    // "新增 12 个合同，更新 3 个，跳过 2 个已有合同，拒绝 1 行。"
    QString text() const;
};

using ImportProgress = std::function<bool(qint64 done, qint64 total)>; // false cancels

class ContractImport {
public:
    explicit ContractImport(Db &db);
    ~ContractImport();
    ContractImport(const ContractImport &) = delete;
    ContractImport &operator=(const ContractImport &) = delete;

    // A workbook or a CSV file (told by its first bytes, else by its
    // extension); reads the first sheet's header row.
    bool open(const QString &path, QString *error);
    QStringList sheetNames() const; // csv: one entry (the file name)
    bool selectSheet(int index, QString *error); // reads that sheet's header row
    QStringList header() const;                 // the source columns' header texts
    const QList<ImportField> &fields() const;   // the importable fields with the book's captions
    QList<int> matchHeader() const;             // automatic mapping, one entry per header column
    QList<ImportPreviewRow> preview(const QList<int> &mapping, int rows); // the first rows, checked
    // Throws DbError on a database failure (rolled back) and for a real
    // import into a read-only book.
    ImportSummary run(const ImportOptions &options, const ImportProgress &progress = {});
    // The same through `db`, another connection to the same book: while its
    // transaction is open, whatever reads the book's own connection (a list
    // following another user's change) sees only what is committed, and a
    // statement failing there cannot spoil the import.
    ImportSummary run(Db &db, const ImportOptions &options, const ImportProgress &progress = {});

    // The column's field index for a header text; -1 when none matches.
    int fieldOfCaption(const QString &text) const;
    // The message a read-only book refuses a real import with.
    static QString readOnlyMessage();

private:
    struct Pass;
    bool readHeader(QString *error);

    Db &m_db;
    std::unique_ptr<ImportTable> m_table;
    int m_sheet = 0;
    QStringList m_header;
    QList<ImportField> m_fields;
    QList<QStringList> m_names; // per field: the normalized captions it answers to
};
