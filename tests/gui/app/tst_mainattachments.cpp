// The attachment tab of the composed main window: the toolbar commands and
// the double click act on the current contract's attachment list, which
// follows each change and keeps its commands' states.

#include "app/AppState.h"
#include "app/MainComposer.h"
#include "app/MainWindow.h"
#include "app/ObjectNames.h"
#include "attachments/AttachmentCommands.h"
#include "attachments/AttachmentDialog.h"
#include "attachments/AttachmentModeDialog.h"
#include "core/data/ScriptedBookDialogs.h"
#include "groups/GroupTreePanel.h"
#include "groups/GroupTreeView.h"
#include "records/ContractCommands.h"
#include "records/ContractForm.h"
#include "gui/attachments/AttachmentGuiFixture.h"
#include "support/ItemClicks.h"
#include "views/ContractLists.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestMainAttachments : public QObject {
    Q_OBJECT
private slots:
    void attachmentTabCommands();
    void openedCopiesRemovedAtExit();
};

void TestMainAttachments::attachmentTabCommands()
{
    appState() = AppState();
    ScriptedPrompts user;
    TestBook book;
    book.db.exec(u"INSERT INTO ClassView(ID,PID,ClassSort,Caption,RangeRefer) VALUES(1,0,1,'财务',0)"_s);
    const QString id = book.addContract({{u"ContName"_s, u"审计服务合同"_s}, {u"RangeEdit"_s, 0}});
    book.db.exec(u"INSERT INTO ClassRecord(CLASSID,CID) VALUES(1,?)"_s, {id});

    ScriptedBookDialogs dialogs;
    MainWindow window(QStringList{book.path}, &dialogs);
    auto *composer = new MainComposer(window);
    QVERIFY(window.runStartup());
    GroupTreeView *tree = composer->groups()->tree();
    QTRY_VERIFY(tree->model()->rowCount() > 0);
    QModelIndex node;
    QTRY_VERIFY([&] {
        const auto found = tree->model()->match(
            tree->model()->index(0, 0), Qt::DisplayRole, u"财务"_s, 1, Qt::MatchStartsWith | Qt::MatchRecursive);
        node = found.value(0);
        return node.isValid();
    }());
    tree->setCurrentIndex(node);
    ContractLists *lists = composer->lists();
    QTRY_COMPARE(lists->currentContractId(), id);
    QVERIFY(lists->attachmentAddAction()->isEnabled());
    QVERIFY(!lists->attachmentOpenAction()->isEnabled());

    // 添加: the mode dialog (取消 keeps mode 1), then the attachment dialog.
    const QString chosen = book.filePath(u"chosen/审计报告.final.pdf"_s);
    writeFile(chosen, "report");
    user.answer(chosen);
    whenModal(ObjectNames::TFSelAttMode, [](QDialog *d) { d->reject(); });
    whenModal(ObjectNames::TFAttachment, [](QDialog *d) { static_cast<AttachmentDialog *>(d)->okButton()->click(); });
    lists->attachmentAddAction()->trigger();
    DataGrid *grid = lists->attachGrid();
    QCOMPARE(grid->model()->rowCount(), 1);
    QVERIFY(lists->attachmentRemoveAction()->isEnabled());
    QVERIFY(lists->attachmentOpenAction()->isEnabled());
    QVERIFY(lists->attachmentSaveAsAction()->isEnabled());
    const QString copy = book.dir() + u"/attachment/审计报告.pdf"_s;
    QCOMPARE(readFile(copy), QByteArray("report"));

    // 打开.
    lists->attachmentOpenAction()->trigger();
    QCOMPARE(user.openedUrls.value(0).toLocalFile(), copy);

    // Double click: the title changes in the list.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    whenModal(ObjectNames::TFAttachment, [](QDialog *d) {
        auto *dlg = static_cast<AttachmentDialog *>(d);
        dlg->titleEdit()->setText(u"年度审计"_s);
        dlg->okButton()->click();
    });
    grid->setCurrentIndex(grid->model()->index(0, grid->visibleColumnsInOrder().value(0)));
    doubleClickCell(grid, grid->currentIndex());
    const int titleColumn = grid->gridModel()->columnOfField(u"AttTitle"_s);
    QTRY_COMPARE(grid->model()->index(0, titleColumn).data().toString(), u"年度审计"_s);

    // 删除 after Yes: the list empties, the copy stays.
    user.answer(true);
    lists->attachmentRemoveAction()->trigger();
    QCOMPARE(grid->model()->rowCount(), 0);
    QVERIFY(!lists->attachmentOpenAction()->isEnabled());
    QVERIFY(QFile::exists(copy));
    QCOMPARE(user.texts().filter(u"失败"_s), QStringList());
}

// Copies of attachments stored in the book, opened from the main window or
// from a contract form, are gone once the program has closed.
void TestMainAttachments::openedCopiesRemovedAtExit()
{
    appState() = AppState();
    ScriptedPrompts user;
    TestBook book;
    const QString id = book.addContract({{u"ContName"_s, u"审计服务合同"_s}, {u"RangeEdit"_s, 0}});
    book.db.exec(u"INSERT INTO Attachment(ContID, AttTitle, AttExName, AttName, AttAttach) VALUES(?, ?, ?, '', ?)"_s,
                 {id, u"扫描件"_s, u".pdf"_s, QByteArray("scan")});

    ScriptedBookDialogs dialogs;
    MainWindow window(QStringList{book.path}, &dialogs);
    auto *composer = new MainComposer(window);
    QVERIFY(window.runStartup());
    ContractLists *lists = composer->lists();
    lists->runContractQuery(ListQuery{u"SELECT * FROM Contract"_s, {}});
    QTRY_COMPARE(lists->currentContractId(), id);

    QTRY_COMPARE(lists->attachGrid()->model()->rowCount(), 1);
    lists->attachGrid()->setCurrentIndex(lists->attachGrid()->model()->index(0, 0));
    lists->attachmentOpenAction()->trigger();
    composer->contractCommands()->setFormHook([](ContractForm &form) {
        QTimer::singleShot(0, &form, [&form] {
            DataGrid *grid = form.attachmentGrid();
            grid->setCurrentIndex(grid->model()->index(0, 0));
            form.attachmentOpenAction()->trigger();
            form.reject();
        });
    });
    composer->contractCommands()->editContract();
    QCOMPARE(user.openedUrls.size(), 2);
    QStringList copies;
    for (const QUrl &url : user.openedUrls) {
        copies << url.toLocalFile();
        QCOMPARE(readFile(copies.last()), QByteArray("scan"));
    }
    QVERIFY(copies.at(0) != copies.at(1));

    window.close();
    for (const QString &copy : copies)
        QVERIFY2(!QFile::exists(copy), qPrintable(copy));
    QCOMPARE(user.texts().filter(u"失败"_s), QStringList());
}

QTEST_MAIN(TestMainAttachments)
#include "tst_mainattachments.moc"
