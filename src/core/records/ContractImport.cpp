#include "records/ContractImport.h"

#include "app/AppEnv.h"
#include "app/AppState.h"
#include "data/DataHelpers.h"
#include "data/Db.h"
#include "data/BookTables.h"
#include "groups/GroupAssignment.h"
#include "groups/GroupStore.h"
#include "records/AmountParser.h"
#include "records/ContractRules.h"
#include "records/ContractStore.h"
#include "records/CsvTable.h"
#include "records/DictionaryStore.h"
#include "records/ImportRowReader.h"
#include "records/SuggestionCache.h"
#include "records/XlsxTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
const QString kTable = u"Contract"_s;
const QString kNumber = u"ContNumber"_s;
const QString kGroups = u"ContClassView"_s;
const QString kTotal = u"ContTotal"_s;
// Rows between two calls of the progress callback.
constexpr int kProgressRows = 256;
// What a field without a cell reads.
const QString kNoText;
// New IDs made at a time, and links of new contracts written at a time.
constexpr size_t kIdBlock = 4096;
constexpr size_t kLinkBatch = 4096;

// Captions compared as a reader sees them: blanks around them and the
// full-width forms of an input method do not count.
QString normalized(const QString &text)
{
    return text.normalized(QString::NormalizationForm_KC).trimmed().toCaseFolded();
}

QDate dateOfText(const QString &raw)
{
    const QString text = raw.normalized(QString::NormalizationForm_KC).trimmed();
    static const QRegularExpression separated(
        u"^(\\d{4})\\s*([-/.])\\s*(\\d{1,2})\\s*\\2\\s*(\\d{1,2})(?:[ T]\\d{1,2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?)?$"_s);
    static const QRegularExpression chinese(u"^(\\d{4})\\s*年\\s*(\\d{1,2})\\s*月\\s*(\\d{1,2})\\s*日$"_s);
    static const QRegularExpression compact(u"^(\\d{4})(\\d{2})(\\d{2})$"_s);
    QRegularExpressionMatch m = separated.match(text);
    if (m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    for (const QRegularExpression *re : {&chinese, &compact}) {
        m = re->match(text);
        if (m.hasMatch())
            return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    }
    return QDate();
}

QString amountText(const std::optional<double> &v) { return v ? QString::number(*v, 'f', 2) : QString(); }
QString dateText(const QDate &d) { return d.isValid() ? d.toString(u"yyyy-MM-dd"_s) : QString(); }
} // namespace

QString ImportRefusal::text() const
{
    if (caption.isEmpty())
        return u"第 %1 行：%2"_s.arg(row).arg(reason);
    return u"第 %1 行“%2”：%3"_s.arg(row).arg(caption, reason);
}

QString ImportSummary::text() const
{
    if (!error.isEmpty())
        return u"合同没有导入。"_s + error;
    if (cancelled)
        return u"导入已取消，没有写入任何合同。"_s;
    QString counts = u"新增 %1 个合同，更新 %2 个，跳过 %3 个已有合同，拒绝 %4 行。"_s.arg(added)
                         .arg(updated)
                         .arg(skippedExisting)
                         .arg(refusedRows);
    if (groupsCreated > 0)
        counts += u"新建 %1 个分组。"_s.arg(groupsCreated);
    if (dryRun)
        return u"试导入，合同数据库没有改动："_s + counts;
    // Nothing was added: the counts say what the other rows would have done.
    if (!written)
        return u"有 %1 行不能导入，没有写入任何合同。其余的行可新增 %2 个合同，更新 %3 个，跳过 %4 个已有合同。"_s
            .arg(refusedRows)
            .arg(added)
            .arg(updated)
            .arg(skippedExisting);
    return counts;
}

// One reading of the table: each row checked and, when writing, written.
struct ContractImport::Pass {
    enum class Action { Refuse, Skip, Add, Update };
    struct Outcome {
        Action action = Action::Refuse;
        ContractRecord record;
        std::optional<QList<int>> groups; // when the group column is mapped
        QList<ImportRefusal> refusals;
    };
    struct Group {
        int id;
        int pid;
        QString caption;
    };

    Pass(Db &db, const QList<ImportField> &fields, ImportTable &table, const QList<int> &mapping,
         ExistingNumber existing, bool write)
        : db(db), fields(fields), table(table), existing(existing), write(write), store(db)
    {
        for (int c = 0; c < mapping.size(); ++c)
            if (mapping.at(c) >= 0 && mapping.at(c) < fields.size())
                columnOf.insert(mapping.at(c), c);
        for (const ImportField &f : fields) {
            textMembers << ContractStore::textMember(f.column);
            amountMembers << ContractStore::amountMember(f.column);
            dateMembers << ContractStore::dateMember(f.column);
        }
        numberField = indexOf(kNumber);
        groupField = indexOf(kGroups);
        // Taking every row as new, the numbers of the book do not matter.
        if (existing != ExistingNumber::Add) {
            Stmt st(db, u"SELECT ID, ContNumber FROM Contract"_s);
            while (st.step())
                idsByNumber[st.text(1).trimmed()] << st.text(0);
        }
        for (const GroupAssignment::Entry &e : GroupAssignment::allGroups(db))
            addKnownGroup(e.id, e.pid, e.caption, true);
        const QStringList states = DictionaryStore(db).contents(DictionaryStore::formArea(), u"执行情况"_s);
        fresh = ContractRules::newContract(AppEnv::today(), appState().currentUser);
        fresh.state = states.value(0);
        if (write) {
            const QStringList cols = ContractStore::formColumns();
            insert.emplace(db, u"INSERT INTO Contract(ID,%1,RangeEdit) VALUES(?%2,0)"_s.arg(
                                   cols.join(u','), u",?"_s.repeated(cols.size())));
            QStringList sets;
            for (const QString &c : cols)
                sets << c + u"=?"_s;
            // Written only over the version the row was read at: another user's
            // change meanwhile refuses the row instead of being overwritten.
            update.emplace(db, u"UPDATE Contract SET %1 WHERE (ID = ?%2)"_s.arg(sets.join(u','), versionCondition(db)));
            versionParameter = versionCondition(db).isEmpty() ? 0 : int(cols.size()) + 2;
        }
    }

    int indexOf(const QString &column) const
    {
        for (int i = 0; i < fields.size(); ++i)
            if (fields.at(i).column == column)
                return i;
        return -1;
    }

    // Captions count as the program writes them only for the groups the book
    // had before: a text reads the same in every row of the file.
    void addKnownGroup(int id, int pid, const QString &caption, bool before = false)
    {
        if (before)
            idsByCaption[caption] << id;
        const QPair<int, QString> key(pid, caption);
        if (!childByName.contains(key))
            childByName.insert(key, id);
    }

    const ImportTable::Cell *cellOf(const ImportTable::Row &row, int field) const
    {
        const auto it = columnOf.constFind(field);
        if (it == columnOf.cend() || *it >= row.cells.size())
            return nullptr;
        return &row.cells.at(*it);
    }

    // The groups a cell's text names: every name a caption of exactly one
    // group (as the program writes the text), else a path from the top,
    // its missing tail made below the part that exists.
    QList<int> resolveGroups(const QString &text, QStringList *captions)
    {
        QStringList names;
        for (QStringView n : QStringView(text).tokenize(u'/')) {
            n = n.trimmed();
            if (!n.isEmpty())
                names << n.toString();
        }
        if (names.isEmpty())
            return {};
        QList<int> ids;
        for (const QString &n : std::as_const(names)) {
            const QList<int> found = idsByCaption.value(n);
            if (found.size() != 1)
                break;
            ids << found.first();
        }
        if (ids.size() == names.size()) {
            *captions = names;
            return ids;
        }
        int pid = 0;
        qsizetype i = 0;
        for (; i < names.size(); ++i) {
            const auto it = childByName.constFind({pid, names.at(i)});
            if (it == childByName.cend())
                break;
            pid = *it;
        }
        for (; i < names.size(); ++i) {
            // Checking only: a number of our own stands for the group to come.
            if (write && !groupInserter)
                groupInserter.emplace(db);
            const int id = write ? groupInserter->insert(pid, names.at(i)) : --plannedGroup;
            addKnownGroup(id, pid, names.at(i));
            ++groupsCreated;
            pid = id;
        }
        *captions = QStringList{names.last()};
        return {pid};
    }

    void refuse(Outcome &out, int row, int field, const QString &reason) const
    {
        out.refusals.append({row, fields.at(field).column, fields.at(field).caption, reason});
    }

    Outcome check(const ImportTable::Row &row)
    {
        Outcome out;
        const ImportTable::Cell *numberCell = cellOf(row, numberField);
        const QString &number = numberCell ? numberCell->trimmed : kNoText;
        const QStringList known =
            number.isEmpty() || existing == ExistingNumber::Add ? QStringList() : idsByNumber.value(number);
        bool isNew = known.isEmpty() || existing == ExistingNumber::Add;
        if (!isNew && existing == ExistingNumber::Update && known.size() == 1) {
            const auto planned = plannedRecords.constFind(known.first());
            std::optional<ContractRecord> stored =
                planned != plannedRecords.cend() ? std::optional(*planned) : store.load(known.first());
            if (stored)
                out.record = *stored;
            else
                isNew = true; // gone meanwhile: taken in as new
        }
        if (isNew) {
            out.record = fresh;
            out.record.id = nextId();
        }
        QList<int> refusedFields;
        for (auto it = columnOf.cbegin(); it != columnOf.cend(); ++it) {
            const int f = it.key();
            const ImportTable::Cell *cell = *it < row.cells.size() ? &row.cells.at(*it) : nullptr;
            const QString &trimmed = cell ? cell->trimmed : kNoText;
            const bool empty = trimmed.isEmpty();
            // A new row keeps what the form gives a new contract.
            if (empty && isNew)
                continue;
            const ImportField &field = fields.at(f);
            if (QString ContractRecord::*text = textMembers.at(f)) {
                out.record.*text = !empty && cell->isDate ? dateText(table.dateOf(cell->number)) : cellText(trimmed);
            } else if (std::optional<double> ContractRecord::*amount = amountMembers.at(f)) {
                if (empty) {
                    out.record.*amount = std::nullopt;
                } else if (cell->isNumber) {
                    out.record.*amount = cell->number;
                } else {
                    const AmountParser::Result r = AmountParser::parse(cell->text, QLocale(), field.caption);
                    if (r.ok) {
                        out.record.*amount = r.value;
                    } else {
                        refuse(out, row.number, f, r.error);
                        refusedFields << f;
                    }
                }
            } else if (QDate ContractRecord::*date = dateMembers.at(f)) {
                QDate d;
                if (!empty) {
                    if (cell->isDate)
                        d = table.dateOf(cell->number);
                    else
                        d = dateOfText(cell->text);
                    if (!d.isValid()) {
                        refuse(out, row.number, f, u"不能识别的日期“%1”"_s.arg(trimmed));
                        refusedFields << f;
                    }
                }
                out.record.*date = d;
            }
        }
        if (!known.isEmpty() && existing == ExistingNumber::Skip) {
            out.refusals.clear();
            out.action = Action::Skip;
            return out;
        }
        if (!known.isEmpty() && existing == ExistingNumber::Update && known.size() > 1) {
            refuse(out, row.number, numberField,
                   u"合同数据库中有 %1 个合同的编号是“%2”，不知道更新哪一个"_s.arg(known.size()).arg(number));
            return out;
        }
        for (const QString &column : ContractRules::missingColumns(out.record)) {
            const int f = indexOf(column);
            if (f >= 0 && !refusedFields.contains(f))
                refuse(out, row.number, f, u"必须填写"_s);
        }
        if (!out.refusals.isEmpty())
            return out;
        if (groupField >= 0 && columnOf.contains(groupField)) {
            const ImportTable::Cell *cell = cellOf(row, groupField);
            const QString &text = cell ? cell->trimmed : kNoText;
            if (!text.isEmpty() || !isNew) {
                QStringList captions;
                out.groups = resolveGroups(text, &captions);
                out.record.groupText = GroupAssignment::groupText(captions);
            }
        }
        out.action = isNew ? Action::Add : Action::Update;
        return out;
    }

    // A new random ID. They are made a block at a time and handed out in
    // ascending order, so that the rows of a block go into the ID index
    // (and their links into the CID index) near each other: at random
    // places, inserting into the index took a third of the writing.
    QString nextId()
    {
        if (freshIds.empty()) {
            freshIds.resize(kIdBlock);
            for (QString &id : freshIds)
                id = newRecordId();
            std::sort(freshIds.begin(), freshIds.end(), std::greater<>());
        }
        QString id = std::move(freshIds.back());
        freshIds.pop_back();
        return id;
    }

    // A cell's text for the record. Writing alone, where nothing of a row is
    // kept past its apply(), the record points into the cell: a copy would
    // count a reference in data the reading thread made, and moving that
    // counter between the cores cost more than the rest of check().
    QString cellText(const QString &text) const
    {
        if (!borrowCells || text.isEmpty())
            return text;
        return QString::fromRawData(text.constData(), text.size());
    }

    // Writes (or, checking only, notes) what check() decided. Returns why
    // the row was refused after all, or nothing.
    QString apply(const Outcome &out)
    {
        const ContractRecord &r = out.record;
        // A copy of its own: the number may point into the row.
        if (out.action == Action::Add && existing != ExistingNumber::Add)
            idsByNumber[QStringView(r.number).trimmed().toString()] << r.id;
        if (!write) {
            // Checking only: a later row of the file may update what this one adds.
            if (existing == ExistingNumber::Update)
                plannedRecords.insert(r.id, r);
            return {};
        }
        const bool adding = out.action == Action::Add;
        Stmt &st = adding ? *insert : *update;
        // INSERT takes the ID first, UPDATE last.
        ContractStore::bindFormValues(st, r, r.id, adding, &bound);
        if (!adding && versionParameter > 0)
            st.bind(versionParameter, r.version.text);
        st.exec();
        if (!adding && db.changes() == 0)
            return store.exists(r.id) ? u"在读取之后，其他用户已经修改了这个合同，这一行没有更新"_s
                                      : u"在读取之后，其他用户已经删除了这个合同，这一行没有更新"_s;
        if (out.groups)
            (out.action == Action::Add ? newLinks : links).emplace_back(r.id, *out.groups);
        // Without updates, whose links go first, the links go in while the file is still read.
        if (existing != ExistingNumber::Update && newLinks.size() >= kLinkBatch) {
            GroupAssignment::writeLinks(db, newLinks, false);
            newLinks.clear();
        }
        if (keepWritten)
            written << r;
        return {};
    }

    void writeLinks()
    {
        GroupAssignment::writeLinks(db, links);
        GroupAssignment::writeLinks(db, newLinks, false);
    }

    Db &db;
    const QList<ImportField> &fields;
    ImportTable &table;
    ExistingNumber existing;
    bool write;
    ContractStore store;
    QHash<int, int> columnOf; // field -> source column
    QList<QString ContractRecord::*> textMembers;
    QList<std::optional<double> ContractRecord::*> amountMembers;
    QList<QDate ContractRecord::*> dateMembers;
    int numberField = -1;
    int groupField = -1;
    ContractRecord fresh;
    QHash<QString, QStringList> idsByNumber;
    QHash<QString, QList<int>> idsByCaption;
    QHash<QPair<int, QString>, int> childByName;
    int plannedGroup = 0;
    int groupsCreated = 0;
    QHash<QString, ContractRecord> plannedRecords;
    std::optional<Stmt> insert;
    std::optional<Stmt> update;
    int versionParameter = 0; // of `update`; 0 on a book without row versions
    QByteArray bound; // the texts of the row bound last
    std::vector<QString> freshIds; // descending: the next one last
    std::optional<GroupStore::Inserter> groupInserter; // made with the first new group
    GroupAssignment::ContractGroups links;    // of updated contracts, in the file's order
    GroupAssignment::ContractGroups newLinks; // of added ones, which have none yet
    bool keepWritten = false; // for the suggestion lists, when a form has them
    bool borrowCells = false; // see cellText()
    QList<ContractRecord> written;
};

ContractImport::ContractImport(Db &db) : m_db(db)
{
    QHash<QString, QPair<QString, QString>> captions; // field -> (shown, default)
    try {
        Stmt st(db, u"SELECT OldFieldName, DisplayName, DefaultDisplayName FROM VIEWCFG WHERE (TableName = ?)"_s);
        st.bind(1, kTable);
        while (st.step())
            captions.insert(st.text(0).toLower(), {st.text(1).trimmed(), st.text(2).trimmed()});
    } catch (const DbError &) {
        // A book without a readable VIEWCFG still answers to the new book's captions.
    }
    const QStringList required = ContractRules::requiredColumns();
    for (const QString &column : defaultViewFields(kTable)) {
        const QString builtIn = defaultViewCaption(kTable, column);
        const QPair<QString, QString> book = captions.value(column.toLower());
        ImportField field{column, book.first.isEmpty() ? builtIn : book.first, required.contains(column)};
        QStringList names;
        for (const QString &n : {field.caption, book.second, builtIn, column})
            if (!n.isEmpty() && !names.contains(normalized(n)))
                names << normalized(n);
        if (column == kTotal)
            names << normalized(u"合同金额"_s);
        m_fields << field;
        m_names << names;
    }
}

ContractImport::~ContractImport() = default;

QString ContractImport::readOnlyMessage() { return u"合同数据库是只读的，不能导入合同。"_s; }

bool ContractImport::open(const QString &path, QString *error)
{
    m_table.reset();
    m_header.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"不能读取文件“%1”：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    const QByteArray magic = file.read(4);
    file.close();
    const bool zip = magic == QByteArrayLiteral("PK\x03\x04");
    if (zip || QFileInfo(path).suffix().compare(u"xlsx"_s, Qt::CaseInsensitive) == 0) {
        auto xlsx = std::make_unique<XlsxTable>();
        if (!xlsx->open(path, error))
            return false;
        m_table = std::move(xlsx);
    } else {
        auto csv = std::make_unique<CsvTable>();
        if (!csv->open(path, error))
            return false;
        m_table = std::move(csv);
    }
    return selectSheet(0, error);
}

QStringList ContractImport::sheetNames() const { return m_table ? m_table->sheetNames() : QStringList(); }

bool ContractImport::selectSheet(int index, QString *error)
{
    if (!m_table) {
        *error = u"没有打开要导入的文件。"_s;
        return false;
    }
    m_sheet = index;
    m_header.clear();
    if (!m_table->start(index, error))
        return false;
    ImportTable::Row row;
    QString readError;
    if (!m_table->next(&row, &readError)) {
        *error = readError.isEmpty() ? u"要导入的表是空的，没有标题行。"_s : readError;
        return false;
    }
    for (const ImportTable::Cell &c : std::as_const(row.cells))
        m_header << c.text.trimmed();
    return true;
}

QStringList ContractImport::header() const { return m_header; }

const QList<ImportField> &ContractImport::fields() const { return m_fields; }

int ContractImport::fieldOfCaption(const QString &text) const
{
    const QString name = normalized(text);
    if (name.isEmpty())
        return -1;
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names.at(i).contains(name))
            return i;
    return -1;
}

QList<int> ContractImport::matchHeader() const
{
    QList<int> mapping;
    for (const QString &h : m_header) {
        const int f = fieldOfCaption(h);
        mapping << (f >= 0 && !mapping.contains(f) ? f : -1);
    }
    return mapping;
}

QList<ImportPreviewRow> ContractImport::preview(const QList<int> &mapping, int rows)
{
    QList<ImportPreviewRow> out;
    QString error;
    if (!m_table || !m_table->start(m_sheet, &error))
        return out;
    Pass pass(m_db, m_fields, *m_table, mapping, ExistingNumber::Skip, false);
    ImportTable::Row row;
    if (!m_table->next(&row, &error)) // the header
        return out;
    while (out.size() < rows && m_table->next(&row, &error)) {
        const Pass::Outcome o = pass.check(row);
        ImportPreviewRow p;
        p.row = row.number;
        for (int f = 0; f < m_fields.size(); ++f) {
            const ContractRecord &r = o.record;
            if (QString ContractRecord::*text = pass.textMembers.at(f))
                p.values << r.*text;
            else if (std::optional<double> ContractRecord::*amount = pass.amountMembers.at(f))
                p.values << amountText(r.*amount);
            else if (QDate ContractRecord::*date = pass.dateMembers.at(f))
                p.values << dateText(r.*date);
            else
                p.values << QString();
        }
        QStringList reasons;
        for (const ImportRefusal &refusal : o.refusals)
            reasons << refusal.text();
        p.refusal = reasons.join(u'；');
        p.existing = o.action == Pass::Action::Skip;
        if (o.action != Pass::Action::Refuse)
            pass.apply(o);
        out << p;
    }
    return out;
}

ImportSummary ContractImport::run(const ImportOptions &options, const ImportProgress &progress)
{
    return run(m_db, options, progress);
}

ImportSummary ContractImport::run(Db &db, const ImportOptions &options, const ImportProgress &progress)
{
    ImportSummary summary;
    summary.dryRun = options.dryRun;
    if (!options.dryRun && db.isReadOnly())
        throw DbError(readOnlyMessage(), DbError::kReadOnly);
    if (!m_table) {
        summary.error = u"没有打开要导入的文件。"_s;
        return summary;
    }
    QString error;
    // A dry run checks only: no write transaction, so a read-only book is checked too.
    std::optional<Transaction> tx;
    if (!options.dryRun)
        tx.emplace(db);
    Pass pass(db, m_fields, *m_table, options.mapping, options.existing, !options.dryRun);
    SuggestionCache *cache = SuggestionCache::existing(m_db);
    pass.keepWritten = cache != nullptr;
    pass.borrowCells = !options.dryRun && !pass.keepWritten;
    // The rows after the header, read meanwhile on a thread of their own.
    std::optional<ImportRowReader> reader(std::in_place, *m_table, m_sheet);
    int count = 0;
    while (const ImportTable::Row *row = reader->next(&error)) {
        if (progress && ++count % kProgressRows == 0 && !progress(reader->done(), reader->total())) {
            summary.cancelled = true;
            break;
        }
        const Pass::Outcome o = pass.check(*row);
        switch (o.action) {
        case Pass::Action::Refuse:
            ++summary.refusedRows;
            summary.refusals << o.refusals;
            continue;
        case Pass::Action::Skip:
            ++summary.skippedExisting;
            continue;
        case Pass::Action::Add:
            ++summary.added;
            break;
        case Pass::Action::Update:
            break;
        }
        if (const QString refused = pass.apply(o); !refused.isEmpty()) {
            ++summary.refusedRows;
            summary.refusals.append({row->number, QString(), QString(), refused});
        } else if (o.action == Pass::Action::Update) {
            ++summary.updated;
        }
    }
    reader.reset();
    summary.groupsCreated = pass.groupsCreated;
    if (!error.isEmpty()) {
        summary.error = error;
        return summary; // rolled back
    }
    if (!summary.cancelled && progress && !progress(m_table->total(), m_table->total()))
        summary.cancelled = true;
    if (!tx || summary.cancelled || (summary.refusedRows > 0 && !options.skipRefused))
        return summary;
    pass.writeLinks();
    tx->commit();
    summary.written = true;
    // A form opened later offers what was taken in.
    if (cache) {
        ContractStore::Suggestions texts;
        for (const ContractRecord &r : std::as_const(pass.written)) {
            texts.names << r.name;
            texts.aNames << r.aName;
            texts.bNames << r.bName;
            texts.aUsers << r.aUser;
            texts.bUsers << r.bUser;
        }
        // The cache lives on the GUI thread; an import may run on another.
        QMetaObject::invokeMethod(cache, [cache, texts] { cache->add(texts); });
    }
    return summary;
}
