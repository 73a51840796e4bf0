#include "app/AppEnv.h"
#include "app/ObjectNames.h"
#include "data/Db.h"
#include "data/RecordLists.h"
#include "records/ContractCommands.h"
#include "records/ImportDialog.h"
#include "support/OnModal.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"
#include "views/ContractLists.h"
#include "views/DataGrid.h"
#include "views/GridModel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
namespace N = ObjectNames;

namespace {
// An office's own sheet: the captions the program shows, one column it does
// not know, and a third row whose date cannot be read.
const QString kSheet = u"合同编号,合同名称,合同甲方,合同乙方,收付类型,合同金额,签订日期,经办人\n"
                       "HT-1,设备采购,青杉公司,远山公司,付款,\"1,200.50\",2024/3/1,王五\n"
                       "HT-2,软件维护,青杉公司,北辰公司,收款,800,2024年4月2日,赵六\n"
                       "HT-3,场地租赁,青杉公司,南湖公司,付款,5000,2024-13-01,钱七\n"_s;

// Returns an empty string if the file can't be opened or not all bytes are written.
QString writeFile(TestBook &book, const QString &name, const QByteArray &bytes)
{
    const QString path = book.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

// The mapping grid has one row per source column; the field chooser sits in its column 1, and the
// cast gives null for any other widget.
QComboBox *fieldBox(ImportDialog &dlg, int column)
{
    return qobject_cast<QComboBox *>(dlg.findChild<QTableWidget *>(N::grdImportMapping)->cellWidget(column, 1));
}

// Finds the column by header text; an empty cell gives an empty string, and a missing header gives
// a marker string that a test can compare against.
QString previewCell(ImportDialog &dlg, int row, const QString &header)
{
    auto *grid = dlg.findChild<QTableWidget *>(N::grdImportPreview);
    for (int c = 0; c < grid->columnCount(); ++c)
        if (grid->horizontalHeaderItem(c)->text() == header)
            return grid->item(row, c) ? grid->item(row, c)->text() : QString();
    return u"<no column %1>"_s.arg(header);
}

// The main window's contract list and the contract commands over a book.
struct Fixture {
    TestBook book;
    QWidget window;
    std::unique_ptr<ContractLists> lists;
    std::unique_ptr<ContractCommands> commands;

    Fixture()
    {
        // Pins the date AppEnv reports before anything reads it.
        AppEnv::setToday(QDate(2024, 5, 5));
        lists = std::make_unique<ContractLists>(book.db, &window);
        lists->buildColumns();
        commands = std::make_unique<ContractCommands>(book.db, *lists, [] { return ContractForm::PresetGroup(); },
                                                      &window);
        window.resize(900, 600);
        lists->contractGrid()->setGeometry(0, 0, 900, 300);
        window.show();
        lists->runContractQuery(RecordLists::allContracts(100));
    }
    // Counts straight from the database, not from the list.
    int contracts() { return book.db.scalar(u"SELECT count(*) FROM Contract"_s).toInt(); }
};
} // namespace

class TestImportDialog : public QObject {
    Q_OBJECT
private slots:
    void showsTheMappingAndThePreview();
    void aFieldTakesOneColumn();
    void refusedRowWritesNothingUntilSkipped();
    void importFromTheFileMenuFillsTheList();
    void unreadableFileIsRefused();
    void readOnlyBookCannotImport();
};

void TestImportDialog::showsTheMappingAndThePreview()
{
    TestBook book;
    ScriptedPrompts user;
    ImportDialog dlg(book.db);
    QString error;
    QVERIFY2(dlg.openFile(writeFile(book, u"台账.csv"_s, kSheet.toUtf8()), &error), qPrintable(error));
    dlg.show();

    QCOMPARE(dlg.findChild<QLabel *>(N::lblImportFile)->text(), u"台账.csv"_s);
    QVERIFY(!dlg.findChild<QComboBox *>(N::cboImportSheet)->isEnabled()); // a CSV file has one table
    // The trailing star marks a field the import requires.
    QCOMPARE(fieldBox(dlg, 0)->currentText(), u"合同编号 *"_s);
    QCOMPARE(fieldBox(dlg, 5)->currentText(), u"合同总价 *"_s); // "合同金额" is the total
    QCOMPARE(fieldBox(dlg, 7)->currentText(), u"（不导入）"_s);
    // A column left unmapped still carries an accessible name.
    QVERIFY(!fieldBox(dlg, 7)->accessibleName().isEmpty());

    // The rows as they will be stored, the bad date named on its row.
    auto *grid = dlg.findChild<QTableWidget *>(N::grdImportPreview);
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(previewCell(dlg, 0, u"行"_s), u"2"_s);
    QCOMPARE(previewCell(dlg, 0, u"签订日期"_s), u"2024-03-01"_s);
    // "2024/3/1" and "2024年4月2日" both become ISO dates; "2024-13-01" has month 13 and is refused.
    QCOMPARE(previewCell(dlg, 1, u"签订日期"_s), u"2024-04-02"_s);
    QCOMPARE(previewCell(dlg, 0, u"检查结果"_s), u"可以导入"_s);
    QVERIFY2(previewCell(dlg, 2, u"检查结果"_s).contains(u"签订日期"_s), qPrintable(previewCell(dlg, 2, u"检查结果"_s)));
    QVERIFY(dlg.findChild<QLabel *>(N::lblImportMissing)->isHidden());

    // A number the book holds is named, for the choice below to decide.
    book.addContract({{u"ContNumber"_s, u"HT-2"_s}, {u"ContName"_s, u"旧合同"_s}});
    // Unmapping and remapping the name column makes the preview check the rows again, now against
    // a book that holds HT-2.
    fieldBox(dlg, 1)->setCurrentIndex(0);
    fieldBox(dlg, 1)->setCurrentIndex(fieldBox(dlg, 1)->findText(u"合同名称 *"_s));
    QCOMPARE(previewCell(dlg, 1, u"检查结果"_s), u"合同编号已有，按下面的选择处理"_s);
    QCOMPARE(previewCell(dlg, 0, u"检查结果"_s), u"可以导入"_s);

    // Without a column for 合同名称 the dialog says so.
    fieldBox(dlg, 1)->setCurrentIndex(0);
    QVERIFY(dlg.findChild<QLabel *>(N::lblImportMissing)->isVisible());
    QVERIFY(dlg.findChild<QLabel *>(N::lblImportMissing)->text().contains(u"合同名称"_s));
    QCOMPARE(previewCell(dlg, 0, u"合同名称"_s), u"<no column 合同名称>"_s);
}

void TestImportDialog::aFieldTakesOneColumn()
{
    TestBook book;
    ScriptedPrompts user;
    ImportDialog dlg(book.db);
    QString error;
    QVERIFY(dlg.openFile(writeFile(book, u"台账.csv"_s, kSheet.toUtf8()), &error));
    // 经办人 becomes 合同名称: the column that was 合同名称 lets it go.
    QComboBox *extra = fieldBox(dlg, 7);
    // Giving 合同名称 to column 7 frees column 1, so a field is held by one column at a time.
    extra->setCurrentIndex(extra->findText(u"合同名称 *"_s));
    QCOMPARE(fieldBox(dlg, 1)->currentText(), u"（不导入）"_s);
    // The field now at column 7 appears exactly once in the whole mapping.
    QCOMPARE(dlg.mapping().count(dlg.mapping().at(7)), 1);
    QCOMPARE(previewCell(dlg, 0, u"合同名称"_s), u"王五"_s);
}

void TestImportDialog::refusedRowWritesNothingUntilSkipped()
{
    TestBook book;
    ScriptedPrompts user;
    ImportDialog dlg(book.db);
    QString error;
    QVERIFY(dlg.openFile(writeFile(book, u"台账.csv"_s, kSheet.toUtf8()), &error));
    dlg.show();
    auto *run = dlg.findChild<QPushButton *>(N::btnImportRun);

    QTest::mouseClick(run, Qt::LeftButton);
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM Contract"_s).toInt(), 0);
    QVERIFY(dlg.isVisible());
    QVERIFY2(user.lastText().startsWith(u"没有导入合同：有 1 行不能导入。"_s), qPrintable(user.lastText()));
    QVERIFY(user.lastText().contains(u"第 4 行"_s));
    QCOMPARE(user.last()->icon, PromptIcon::Warning);

    // With skipping on, the two readable rows are written and the dialog accepts.
    dlg.findChild<QCheckBox *>(N::chkImportSkipRefused)->setChecked(true);
    QTest::mouseClick(run, Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.summary().added, 2);
    QCOMPARE(book.db.scalar(u"SELECT group_concat(ContNumber, ',') FROM (SELECT ContNumber FROM Contract "
                            "ORDER BY ContNumber)"_s)
                 .toString(),
             u"HT-1,HT-2"_s);
    // The quoted "1,200.50" is read with its thousands separator as 1200.5.
    QCOMPARE(book.db.scalar(u"SELECT ContTotal FROM Contract WHERE ContNumber = 'HT-1'"_s).toDouble(), 1200.5);
    // The closing message begins with the summary text.
    QVERIFY2(user.lastText().startsWith(dlg.summary().text()), qPrintable(user.lastText()));
}

void TestImportDialog::importFromTheFileMenuFillsTheList()
{
    Fixture f;
    ScriptedPrompts user;
    QByteArray good = kSheet.toUtf8();
    // Correcting the bad date lets all three rows import; the path is queued as the answer to the
    // open-file prompt.
    good.replace("2024-13-01", "2024-12-01");
    user.answer(writeFile(f.book, u"台账.csv"_s, good));
    QSignalSpy imported(f.commands.get(), &ContractCommands::contractsImported);
    QSignalSpy changed(f.commands.get(), &ContractCommands::contractsChanged);
    // Clicks the run button once the import dialog opens as a modal.
    onModal([](QWidget *dlg) { QTest::mouseClick(dlg->findChild<QPushButton *>(N::btnImportRun), Qt::LeftButton); });
    f.commands->importAction()->trigger();

    QCOMPARE(f.contracts(), 3);
    QCOMPARE(imported.count(), 1);
    QCOMPARE(changed.count(), 1);
    // QTRY_COMPARE processes events until the grid shows the three rows or the default timeout
    // passes.
    QTRY_COMPARE(f.lists->contractGrid()->gridModel()->rowCount(), 3);
    // The first prompt shown was the file chooser.
    QCOMPARE(user.shown.first().kind, u"openFile"_s);
}

void TestImportDialog::unreadableFileIsRefused()
{
    Fixture f;
    ScriptedPrompts user;
    // A workbook whose zip is cut short.
    user.answer(writeFile(f.book, u"坏的.xlsx"_s, QByteArrayLiteral("PK\x03\x04 not a workbook")));
    QSignalSpy imported(f.commands.get(), &ContractCommands::contractsImported);
    f.commands->importAction()->trigger();
    QCOMPARE(imported.count(), 0);
    // No dialog was left open; an error message takes its place.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(user.last()->icon, PromptIcon::Error);
    QVERIFY2(user.lastText().startsWith(u"不能读取"_s), qPrintable(user.lastText()));
    QCOMPARE(f.contracts(), 0);
}

void TestImportDialog::readOnlyBookCannotImport()
{
    Fixture f;
    ScriptedPrompts user;
    const QString path = f.book.path;
    // Reopening read-only and applying the access disables the action.
    f.book.db.close();
    f.book.db.open(path, Db::Mode::ReadOnly);
    f.commands->applyBookAccess();
    QVERIFY(!f.commands->importAction()->isEnabled());
    // Calling the command directly shows no prompt either.
    f.commands->importContracts();
    QVERIFY(user.shown.isEmpty());
}

QTEST_MAIN(TestImportDialog)
#include "tst_importdialog.moc"
