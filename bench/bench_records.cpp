// The contract form and the contract commands over the 100,000-contract book
// (a copy of it: these figures write):
//
// form_open        the contract form from the command until it is shown with
//                  its five suggestion lists and seven dictionary lists filled.
//                  Floor: the sqlite3 shell running the five SELECT DISTINCT.
// contract_save    "保存并新增" on a new contract while the list shows every
//                  contract, until the list shows it as its current row.
//                  Floor: the list_all floor (the shell's SELECT of the list).
// contract_delete  deleting 1,000 selected contracts with their payments,
//                  attachment rows and links, until the list has let them go.
//                  Floor: the shell running the same deletes in one transaction.
// follow_contract  moving the current row until both lower lists are filled.
//                  Floor: one frame (0.016 s).

#include "data/RecordLists.h"
#include "BenchUtil.h"
#include "ListWindow.h"

#include "data/Db.h"
#include "records/ContractForm.h"
#include "records/ContractStore.h"
#include "app/ObjectNames.h"
#include "views/ContractLists.h"
#include "views/DataGrid.h"
#include "views/GridModel.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {
const ListQuery kAll = RecordLists::allContracts(100);

void paint(QWidget *w)
{
    w->repaint();
    QApplication::processEvents();
}

QString quoted(const QString &id) { return u"'"_s + QString(id).replace(u'\'', u"''"_s) + u"'"_s; }
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString book = bench::copyOfBook(dir.isValid() ? dir.path() : QString(), u"records.vsk"_s);

    Db db;
    try {
        db.open(book);
    } catch (const DbError &e) {
        bench::fail(e.message());
    }

    // form_open
    const char *columns[] = {"ContName", "ContAName", "ContBName", "ContAUser", "ContBUser"};
    QString distinct;
    for (const char *c : columns)
        distinct += u"SELECT DISTINCT %1 FROM Contract Order by %1;\n"_s.arg(QLatin1String(c));
    std::unique_ptr<ContractForm> form;
    const double openBest = bench::bestOf3(
        [&] {
            form = std::make_unique<ContractForm>(db);
            form->openNew();
            form->show();
            paint(form.get());
        },
        [&] { form.reset(); });
    form.reset();
    bench::printTime(u"form_open"_s, openBest, bench::shellSeconds(book, distinct));

    // The main window's list with every contract.
    QWidget window;
    ContractLists lists(db, &window);
    showListsLaidOut(window, lists);
    DataGrid *grid = lists.contractGrid();
    const int rows = lists.runContractQuery(kAll);
    paint(&window);
    if (rows < 1000)
        bench::fail(u"only %1 rows"_s.arg(rows));
    const double listFloor = bench::shellSeconds(book, bench::inlineValues(kAll.sql, kAll.values) + u';');

    // contract_save
    ContractForm saver(db);
    QObject::connect(&saver, &ContractForm::contractSaved, &lists,
                     [&lists](const QString &id, bool inserted) {
                         if (inserted)
                             lists.takeInContract(id);
                     });
    saver.openNew();
    saver.show();
    QString savedId;
    int n = 0;
    const double saveBest = bench::bestOf3(
        [&] {
            savedId = saver.contractId();
            saver.save(RecordForm::AfterSave::StartNew);
            paint(grid);
        },
        [&] {
            ++n;
            saver.findChild<QLineEdit *>(ObjectNames::EdtContNumber)->setText(u"BENCH-%1"_s.arg(n));
            saver.findChild<QLineEdit *>(ObjectNames::EdtContName)->setText(u"测试合同 %1"_s.arg(n));
            saver.findChild<QLineEdit *>(ObjectNames::EdtContAName)->setText(u"甲方"_s);
            saver.findChild<QLineEdit *>(ObjectNames::EdtContBName)->setText(u"乙方"_s);
        });
    if (lists.currentContractId() != savedId)
        bench::fail(u"contract_save: the saved contract is not the current row"_s);
    bench::printTime(u"contract_save"_s, saveBest, listFloor);
    saver.hide();

    // follow_contract
    int row = 0;
    const double followBest = bench::bestOf(
        9,
        [&] {
            grid->setCurrentRow(row);
            paint(&window);
        },
        [&] { row += 37; });
    if (!lists.tradeGrid()->gridModel()->isOpen())
        bench::fail(u"follow_contract: the payments were not loaded"_s);
    bench::printTime(u"follow_contract"_s, followBest, 0.016);

    // contract_delete: 1,000 rows from the top each time.
    QStringList ids;
    const double deleteBest = bench::bestOf3(
        [&] {
            ContractStore(db).remove(ids);
            lists.dropContracts(ids);
            paint(&window);
        },
        [&] {
            ids.clear();
            GridModel *m = grid->gridModel();
            for (int r = 0; r < 1000 && r < m->rowCount(); ++r)
                ids << m->keyOf(r);
        });
    QString deletes = u"BEGIN;\n"_s;
    {
        // The next 1,000, so the shell deletes rows that still exist; rolled
        // back so every run does the same work.
        GridModel *m = grid->gridModel();
        for (int r = 0; r < 1000 && r < m->rowCount(); ++r) {
            const QString id = quoted(m->keyOf(r));
            deletes += u"DELETE FROM Trade WHERE (ContID = %1);\nDELETE FROM Attachment WHERE (ContID = %1);\n"
                       "DELETE FROM ClassRecord WHERE (CID = %1);\nDELETE FROM Contract WHERE (ID = %1);\n"_s.arg(id);
        }
    }
    deletes += u"ROLLBACK;\n"_s;
    // Too long for one argument: the shell reads it from a file.
    const QString script = dir.filePath(u"deletes.sql"_s);
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly) || file.write(deletes.toUtf8()) < 0)
        bench::fail(u"contract_delete: cannot write the shell script"_s);
    file.close();
    bench::printTime(u"contract_delete"_s, deleteBest, bench::shellSeconds(book, u".read "_s + script));
    return 0;
}
