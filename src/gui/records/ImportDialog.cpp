#include "records/ImportDialog.h"

#include "app/ObjectNames.h"
#include "app/Prompts.h"
#include "data/Db.h"
#include "notify/BackgroundTask.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kCaption = u"导入合同"_s;
constexpr int kPreviewRows = 20;
// Refusals listed in a message; the rest are counted.
constexpr int kListedRefusals = 15;

QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

QString refusalLines(const ImportSummary &s)
{
    QStringList lines;
    for (int i = 0; i < s.refusals.size() && i < kListedRefusals; ++i)
        lines << s.refusals.at(i).text();
    if (s.refusals.size() > kListedRefusals)
        lines << u"……另有 %1 处问题。"_s.arg(s.refusals.size() - kListedRefusals);
    return lines.join(u'\n');
}
} // namespace

ImportDialog::ImportDialog(Db &db, QWidget *parent) : QDialog(parent), m_db(db), m_import(db)
{
    setObjectName(ObjectNames::dlgImport);
    setWindowTitle(kCaption);
    resize(860, 600);

    m_file = new QLabel(this);
    m_file->setObjectName(ObjectNames::lblImportFile);
    m_file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_sheet = new QComboBox(this);
    m_sheet->setObjectName(ObjectNames::cboImportSheet);

    m_mapping = new QTableWidget(0, 2, this);
    m_mapping->setObjectName(ObjectNames::grdImportMapping);
    m_mapping->setHorizontalHeaderLabels({u"表格中的列"_s, u"导入为"_s});
    m_mapping->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_mapping->verticalHeader()->hide();
    m_mapping->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 12);
    m_mapping->setSelectionMode(QAbstractItemView::NoSelection);
    m_mapping->setTabKeyNavigation(false);

    m_preview = new QTableWidget(this);
    m_preview->setObjectName(ObjectNames::grdImportPreview);
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->setTabKeyNavigation(false);
    m_preview->verticalHeader()->hide();

    m_missing = new QLabel(this);
    m_missing->setObjectName(ObjectNames::lblImportMissing);
    m_missing->setStyleSheet(u"color: #a00000;"_s);
    m_missing->setWordWrap(true);

    m_existing = new QComboBox(this);
    m_existing->setObjectName(ObjectNames::cboImportExisting);
    m_existing->addItem(u"跳过这一行"_s, int(ExistingNumber::Skip));
    m_existing->addItem(u"更新已有的合同"_s, int(ExistingNumber::Update));
    m_existing->addItem(u"仍然增加"_s, int(ExistingNumber::Add));
    m_skipRefused = new QCheckBox(u"跳过不能导入的行，导入其余的行(&K)"_s, this);
    m_skipRefused->setObjectName(ObjectNames::chkImportSkipRefused);

    auto *top = new QFormLayout;
    auto *fileLabel = new QLabel(u"文件："_s, this);
    top->addRow(fileLabel, m_file);
    auto *sheetLabel = new QLabel(u"工作表(&S)："_s, this);
    sheetLabel->setBuddy(m_sheet);
    top->addRow(sheetLabel, m_sheet);

    auto *mappingLabel = new QLabel(u"列的对应(&M)：没有对应上的列可以在这里选择，或选“（不导入）”跳过"_s, this);
    mappingLabel->setBuddy(m_mapping);
    m_mapping->setAccessibleName(u"列的对应"_s);
    auto *previewLabel = new QLabel(u"预览(&P)：前 %1 行导入后的样子"_s.arg(kPreviewRows), this);
    previewLabel->setBuddy(m_preview);
    m_preview->setAccessibleName(u"预览"_s);

    auto *options = new QFormLayout;
    auto *existingLabel = new QLabel(u"合同编号在账本中已有时(&E)："_s, this);
    existingLabel->setBuddy(m_existing);
    options->addRow(existingLabel, m_existing);
    options->addRow(QString(), m_skipRefused);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(u"导入"_s);
    m_ok->setObjectName(ObjectNames::btnImportRun);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"取消"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &ImportDialog::startImport);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_sheet, &QComboBox::currentIndexChanged, this, &ImportDialog::sheetChosen);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(mappingLabel);
    lay->addWidget(m_mapping, 2);
    lay->addWidget(m_missing);
    lay->addWidget(previewLabel);
    lay->addWidget(m_preview, 3);
    lay->addLayout(options);
    lay->addWidget(buttons);
}

ImportDialog::~ImportDialog() = default;

bool ImportDialog::openFile(const QString &path, QString *error)
{
    if (!m_import.open(path, error))
        return false;
    m_file->setText(QFileInfo(path).fileName());
    m_file->setToolTip(path);
    m_filling = true;
    m_sheet->clear();
    m_sheet->addItems(m_import.sheetNames());
    m_sheet->setEnabled(m_sheet->count() > 1);
    m_filling = false;
    if (!m_import.selectSheet(0, error))
        return false;
    fillMapping();
    return true;
}

void ImportDialog::sheetChosen(int index)
{
    if (m_filling || index < 0)
        return;
    QString error;
    if (!m_import.selectSheet(index, &error)) {
        Prompts::current().error(error, kCaption);
        m_mapping->setRowCount(0);
        m_preview->clear();
        m_preview->setRowCount(0);
        m_ok->setEnabled(false);
        return;
    }
    fillMapping();
}

void ImportDialog::fillMapping()
{
    m_filling = true;
    const QStringList header = m_import.header();
    const QList<int> matched = m_import.matchHeader();
    const QList<ImportField> &fields = m_import.fields();
    m_mapping->setRowCount(int(header.size()));
    for (int c = 0; c < header.size(); ++c) {
        const QString name = header.at(c).isEmpty() ? u"（第 %1 列）"_s.arg(c + 1) : header.at(c);
        m_mapping->setItem(c, 0, readOnlyItem(name));
        auto *box = new QComboBox(m_mapping);
        box->addItem(u"（不导入）"_s, -1);
        for (int f = 0; f < fields.size(); ++f)
            box->addItem(fields.at(f).required ? fields.at(f).caption + u" *"_s : fields.at(f).caption, f);
        box->setCurrentIndex(std::max(0, box->findData(c < matched.size() ? matched.at(c) : -1)));
        box->setAccessibleName(u"“%1”导入为"_s.arg(name));
        connect(box, &QComboBox::currentIndexChanged, this, [this, c] { fieldChosen(c); });
        m_mapping->setCellWidget(c, 1, box);
    }
    m_filling = false;
    fillPreview();
}

QList<int> ImportDialog::mapping() const
{
    QList<int> out;
    for (int c = 0; c < m_mapping->rowCount(); ++c) {
        const auto *box = qobject_cast<QComboBox *>(m_mapping->cellWidget(c, 1));
        out << (box ? box->currentData().toInt() : -1);
    }
    return out;
}

void ImportDialog::fieldChosen(int column)
{
    if (m_filling)
        return;
    // A field takes one column: the one it had before lets it go.
    const QList<int> map = mapping();
    m_filling = true;
    if (map.at(column) >= 0)
        for (int c = 0; c < map.size(); ++c)
            if (c != column && map.at(c) == map.at(column))
                if (auto *box = qobject_cast<QComboBox *>(m_mapping->cellWidget(c, 1)))
                    box->setCurrentIndex(0);
    m_filling = false;
    fillPreview();
}

void ImportDialog::fillPreview()
{
    const QList<int> map = mapping();
    const QList<ImportField> &fields = m_import.fields();

    // The fields the import fills, in the contract's order; the required ones
    // no column gives are named.
    QList<int> shown;
    QStringList missing;
    for (int f = 0; f < fields.size(); ++f) {
        if (map.contains(f))
            shown << f;
        else if (fields.at(f).required)
            missing << fields.at(f).caption;
    }
    m_missing->setText(missing.isEmpty() ? QString()
                                         : u"没有列对应必填的字段：%1。新增的合同缺少这些内容时不能导入。"_s.arg(
                                               missing.join(u"、"_s)));
    m_missing->setVisible(!missing.isEmpty());

    QList<ImportPreviewRow> rows;
    try {
        rows = m_import.preview(map, kPreviewRows);
    } catch (const DbError &e) {
        Prompts::current().fail(u"不能预览要导入的合同。"_s, e.message(), kCaption);
    }
    // The verdict next to the row number, where a refusal is read first.
    QStringList headers{u"行"_s, u"检查结果"_s};
    for (int f : shown)
        headers << fields.at(f).caption;
    m_preview->clear();
    m_preview->setColumnCount(int(headers.size()));
    m_preview->setHorizontalHeaderLabels(headers);
    m_preview->setRowCount(int(rows.size()));
    const QColor refusedColor(0xff, 0xe4, 0xe1);
    for (int r = 0; r < rows.size(); ++r) {
        const ImportPreviewRow &row = rows.at(r);
        m_preview->setItem(r, 0, readOnlyItem(QString::number(row.row)));
        QTableWidgetItem *verdict = readOnlyItem(!row.refusal.isEmpty() ? row.refusal
                                                 : row.existing     ? u"合同编号已有，按下面的选择处理"_s
                                                                    : u"可以导入"_s);
        verdict->setToolTip(verdict->text());
        m_preview->setItem(r, 1, verdict);
        for (int i = 0; i < shown.size(); ++i)
            m_preview->setItem(r, i + 2, readOnlyItem(row.values.value(shown.at(i))));
        if (!row.refusal.isEmpty())
            for (int c = 0; c < headers.size(); ++c)
                m_preview->item(r, c)->setBackground(refusedColor);
    }
    m_preview->resizeColumnsToContents();
    // A long refusal is read in its tool tip; the fields stay in sight.
    m_preview->setColumnWidth(1, std::min(m_preview->columnWidth(1), 320));
    m_ok->setEnabled(!shown.isEmpty());
}

void ImportDialog::startImport()
{
    ImportOptions options;
    options.mapping = mapping();
    options.existing = ExistingNumber(m_existing->currentData().toInt());
    options.skipRefused = m_skipRefused->isChecked();

    ImportSummary summary;
    try {
        // A thread and a connection of its own: the window keeps serving its
        // events (and follows other users' changes on the book's connection,
        // which then neither shows rows not yet committed nor, failing,
        // spoils the import). The window reads the rows after the commit.
        const bool cancelled
            = BackgroundTask::run(this, kCaption, u"正在导入合同..."_s, [&](BackgroundTask::Control &control) {
                  Db writer;
                  writer.open(m_db.path(), Db::Mode::ReadWrite);
                  BackgroundTask::Control::Interruption interruption(control, writer);
                  summary = m_import.run(writer, options, [this, &control](qint64 done, qint64 total) {
                      control.setProgress(done, total);
                      if (m_progressHook)
                          m_progressHook();
                      return !control.isCancelled();
                  });
              });
        // Stopped in a statement: rolled back.
        if (cancelled && !summary.written)
            summary.cancelled = true;
    } catch (const DbError &e) {
        Prompts::current().fail(u"导入合同失败，没有写入任何合同。"_s, e.message(), kCaption);
        return;
    }

    if (!summary.error.isEmpty()) {
        Prompts::current().error(summary.error, kCaption);
        return;
    }
    if (summary.cancelled) {
        Prompts::current().inform(u"导入已取消，没有写入任何合同。"_s, kCaption);
        return;
    }
    if (!summary.written && summary.refusedRows > 0) {
        Prompts::current().warn(
            Prompts::failureText(u"没有导入合同：有 %1 行不能导入。可以改正文件后重新导入，或选择跳过不能导入的行。"_s.arg(
                                     summary.refusedRows),
                                 refusalLines(summary)),
            kCaption);
        return;
    }
    m_summary = summary;
    const QString lines = refusalLines(summary);
    Prompts::current().inform(lines.isEmpty() ? summary.text() : summary.text() + u'\n' + lines, kCaption);
    accept();
}
