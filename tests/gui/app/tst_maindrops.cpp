// Files dragged from a file manager onto the composed main window: on the
// attachment list they become attachments of the current contract; one
// .vsk file anywhere else opens that book as "打开合同数据库..." does. On the
// contract form's list they become attachments of its contract, a new one
// saved first.

#include "app/AppState.h"
#include "app/ConfigIni.h"
#include "app/MainComposer.h"
#include "app/MainWindow.h"
#include "app/ObjectNames.h"
#include "app/ProgramInfo.h"
#include "attachments/AttachmentCommands.h"
#include "attachments/AttachmentDialog.h"
#include "core/data/ScriptedBookDialogs.h"
#include "data/books/FilePassword.h"
#include "groups/GroupTreePanel.h"
#include "groups/GroupTreeView.h"
#include "gui/attachments/AttachmentGuiFixture.h"
#include "records/ContractForm.h"
#include "support/FileDrops.h"
#include "views/ContractLists.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// The main window on a book with one contract, that contract current.
struct MainFixture {
    // Members are set up in declaration order: book must come before id, which adds a contract to
    // it.
    ScriptedPrompts user;
    TestBook book{u"first.vsk"_s};
    QString id = book.addContract({{u"ContName"_s, u"审计服务合同"_s}, {u"RangeEdit"_s, 0}});
    // Declared before window, so it is destroyed after the window that holds a pointer to it.
    ScriptedBookDialogs dialogs;
    std::unique_ptr<MainWindow> window;
    MainComposer *composer = nullptr;

    // With readOnlyBook set, the file is made owner-read-only before the window opens it.
    bool start(bool readOnlyBook = false)
    {
        appState() = AppState();
        if (readOnlyBook)
            QFile::setPermissions(book.path, QFile::ReadOwner);
        window = std::make_unique<MainWindow>(QStringList{book.path}, &dialogs);
        composer = new MainComposer(*window);
        if (!window->runStartup())
            return false;
        // An unfiltered list holds only the one contract; start() succeeds once it becomes current
        // within qWaitFor's timeout.
        lists()->runContractQuery(ListQuery{u"SELECT * FROM Contract"_s, {}});
        return QTest::qWaitFor([this] { return lists()->currentContractId() == id; });
    }
    ~MainFixture()
    {
        // Gives back the write permission the read-only case took away, whichever case ran.
        QFile::setPermissions(book.path, QFile::ReadOwner | QFile::WriteOwner);
        if (window)
            window->close();
    }
    ContractLists *lists() const { return composer->lists(); }
    // Item views receive drag events on their viewport, so drops are aimed there.
    QWidget *attachList() const { return lists()->attachGrid()->viewport(); }
    // Counts rows straight from the database, whatever the grid shows.
    int attachments() { return book.db.scalar(u"SELECT count(*) FROM Attachment"_s).toInt(); }
};
} // namespace

class TestMainDrops : public QObject {
    Q_OBJECT
private slots:
    void twoFilesOnTheAttachmentList();
    void attachmentListRefuses_data();
    void attachmentListRefuses();
    void bookDroppedOpens_data();
    void bookDroppedOpens();
    void protectedBookAsksItsPassword();
    void otherDropsIgnored_data();
    void otherDropsIgnored();
    void groupTreeKeepsItsOwnDrops();
    void contractFormList();
    void contractFormSavesNewContractFirst();
    void contractFormOfGoneContract();
};

void TestMainDrops::twoFilesOnTheAttachmentList()
{
    MainFixture f;
    QVERIFY(f.start());
    const QString a = f.book.filePath(u"in/审计报告.pdf"_s);
    const QString b = f.book.filePath(u"in/发票.jpg"_s);
    writeFile(a, "report");
    writeFile(b, "invoice");
    // Counts how often a dialog with each object name is shown during the drop.
    ShowCount modeShown(ObjectNames::TFSelAttMode);
    ShowCount dialogShown(ObjectNames::TFAttachment);
    whenModal(ObjectNames::TFSelAttMode, [](QDialog *d) { d->reject(); }); // keeps 复制
    const DropOutcome drop = dropFiles(f.attachList(), {a, b});
    QVERIFY(drop.taken());
    QTRY_COMPARE(f.lists()->attachGrid()->model()->rowCount(), 2);
    // The storage-mode question is asked once for both files, and the per-file attachment dialog
    // never appears.
    QCOMPARE(modeShown.count, 1);
    QCOMPARE(dialogShown.count, 0);
    // The subquery orders by ID so the concatenation has a fixed order; each entry is contract ID,
    // title without extension, and mode.
    QCOMPARE(f.book.db
                 .scalar(u"SELECT group_concat(ContID || '|' || AttTitle || '|' || AttMode, ',') "
                         "FROM (SELECT * FROM Attachment ORDER BY ID)"_s)
                 .toString(),
        u"%1|审计报告|1,%1|发票|1"_s.arg(f.id));
    // The file's bytes were copied into the book's attachment folder.
    QCOMPARE(readFile(f.book.dir() + u"/attachment/发票.jpg"_s), QByteArray("invoice"));
    QVERIFY(f.lists()->attachmentOpenAction()->isEnabled());
    // Dropped on the attachment list, a book is an attachment like any file.
    QCOMPARE(appState().currentFile, f.book.path);
    QCOMPARE(f.user.texts(), QStringList());
}

void TestMainDrops::attachmentListRefuses_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("read-only book") << true;
    QTest::newRow("no current contract") << false;
}

void TestMainDrops::attachmentListRefuses()
{
    QFETCH(bool, readOnly);
    MainFixture f;
    QVERIFY(f.start(readOnly));
    if (!readOnly) {
        // "WHERE 0" gives an empty list, so no contract remains current.
        f.lists()->runContractQuery(ListQuery{u"SELECT * FROM Contract WHERE 0"_s, {}});
        QTRY_COMPARE(f.lists()->currentContractId(), QString());
    }
    // In both cases the add command is disabled, and the drop must be refused to match it.
    QVERIFY(!f.lists()->attachmentAddAction()->isEnabled());
    f.user.clear();
    const QString a = f.book.filePath(u"in/a.pdf"_s);
    writeFile(a, "a");
    const DropOutcome drop = dropFiles(f.attachList(), {a});
    QVERIFY(drop.refused());
    // Lets any queued handling run before the database is checked.
    QCoreApplication::processEvents();
    QCOMPARE(f.attachments(), 0);
    QVERIFY(f.user.shown.isEmpty());
}

void TestMainDrops::bookDroppedOpens_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow(".vsk") << u"other.vsk"_s;
    // The extension is matched without regard to case.
    QTest::newRow(".VSK") << u"OTHER.VSK"_s;
}

void TestMainDrops::bookDroppedOpens()
{
    QFETCH(QString, fileName);
    // Built before the fixture, so it exists as a separate book file when dropped.
    TestBook other(fileName);
    other.addContract({{u"ContName"_s, u"另一份"_s}, {u"RangeEdit"_s, 0}});
    MainFixture f;
    QVERIFY(f.start());
    QSignalSpy lists(f.window.get(), &MainWindow::openListsRequested);
    const DropOutcome drop = dropFiles(f.window.get(), {other.path});
    QVERIFY(drop.taken());
    QTRY_COMPARE(lists.count(), 1);
    QCOMPARE(appState().currentFile, other.path);
    // The title is made from the file name, not the full path.
    QCOMPARE(f.window->windowTitle(), fileName + u" - 青杉合同管理"_s);
    QCOMPARE(f.window->findChild<QLabel *>(ObjectNames::stPanel2)->text(), other.path);
    QCOMPARE(f.user.texts(), QStringList());
    // The remembered file at exit is the dropped one.
    f.window->close();
    // Closing the window stores the current file; it must be the dropped book.
    QCOMPARE(ConfigIni().readText(u"sfile"_s, u"localfile"_s), other.path);
}

void TestMainDrops::protectedBookAsksItsPassword()
{
    TestBook other(u"other.vsk"_s);
    // The stored hint is what the login dialog is called with below.
    storePassword(other.db, u"secret"_s, u"常用的那个"_s);
    MainFixture f;
    QVERIFY(f.start());
    QSignalSpy lists(f.window.get(), &MainWindow::openListsRequested);

    // 取消: the menu's refusal, the book stays.
    f.dialogs.logins << std::nullopt;
    QVERIFY(dropFiles(f.window.get(), {other.path}).taken());
    QTRY_COMPARE(f.user.texts(), QStringList{u"密码错误不能被打开"_s});
    QCOMPARE(f.dialogs.calls.last(), u"TFLogin 常用的那个|%1"_s.arg(other.path));
    QCOMPARE(appState().currentFile, f.book.path);
    QCOMPARE(lists.count(), 0);

    // A wrong try, then the right one.
    f.user.clear();
    // A wrong-case password first, then the right one: both are used, so the wrong try brings a
    // second prompt.
    f.dialogs.logins << u"Secret"_s << u"secret"_s;
    QVERIFY(dropFiles(f.window.get(), {other.path}).taken());
    QTRY_COMPARE(lists.count(), 1);
    QCOMPARE(appState().currentFile, other.path);
    QCOMPARE(f.dialogs.logins.size(), 0);
}

void TestMainDrops::otherDropsIgnored_data()
{
    QTest::addColumn<QStringList>("names"); // files made in the book's folder
    QTest::addColumn<QString>("url");       // or a URL
    QTest::newRow("not a book") << QStringList{u"report.pdf"_s} << QString();
    QTest::newRow("a book's name in the middle") << QStringList{u"book.vsk.bak"_s} << QString();
    QTest::newRow("two books") << QStringList{u"a.vsk"_s, u"b.vsk"_s} << QString();
    // The trailing slash makes the loop below create a folder instead of copying the book.
    QTest::newRow("a folder named .vsk") << QStringList{u"folder.vsk/"_s} << QString();
    QTest::newRow("a book on the web") << QStringList{} << u"https://example.com/a.vsk"_s;
}

void TestMainDrops::otherDropsIgnored()
{
    QFETCH(QStringList, names);
    QFETCH(QString, url);
    MainFixture f;
    QVERIFY(f.start());
    QList<QUrl> urls;
    QVERIFY(QDir().mkpath(f.book.filePath(u"in"_s)));
    for (const QString &name : names) {
        const QString path = f.book.filePath(u"in/"_s + name);
        if (name.endsWith(u'/'))
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(QFile::copy(f.book.path, path)); // a real book, whatever its name
        urls << QUrl::fromLocalFile(path);
    }
    if (!url.isEmpty())
        urls << QUrl(url);
    QSignalSpy lists(f.window.get(), &MainWindow::openListsRequested);
    f.user.clear();
    // Both the window and the tree's viewport must refuse these drops.
    for (QWidget *target : {static_cast<QWidget *>(f.window.get()), f.composer->groups()->tree()->viewport()}) {
        const DropOutcome drop = dropUrls(target, urls);
        QVERIFY(drop.refused());
    }
    QCoreApplication::processEvents();
    QCOMPARE(lists.count(), 0);
    QVERIFY(f.user.shown.isEmpty());
    // No password dialog may be opened for any of them.
    QVERIFY(f.dialogs.calls.filter(u"TFLogin"_s).isEmpty());
    QCOMPARE(appState().currentFile, f.book.path);
}

// The group tree takes contracts dragged from the list as before, and a
// dropped book opens there as on the rest of the window.
void TestMainDrops::groupTreeKeepsItsOwnDrops()
{
    TestBook other(u"other.vsk"_s);
    MainFixture f;
    // Inserted before start so the tree loads this group at startup; it gets ID 1.
    f.book.db.exec(u"INSERT INTO ClassView(ID,PID,ClassSort,Caption,RangeRefer) VALUES(1,0,1,'财务',0)"_s);
    QVERIFY(f.start());
    GroupTreeView *tree = f.composer->groups()->tree();
    QModelIndex node;
    // QTRY_VERIFY evaluates the whole expression again on each try, so the lambda searches again
    // until the tree is filled; MatchStartsWith also matches a caption with a count suffix.
    QTRY_VERIFY([&] {
        node = tree->model()
                   ->match(tree->model()->index(0, 0), Qt::DisplayRole, u"财务"_s, 1,
                       Qt::MatchStartsWith | Qt::MatchRecursive)
                   .value(0);
        return node.isValid();
    }());
    // Expanding makes sure the node has an on-screen rectangle to drop on.
    tree->expandAll();
    const QPoint at = tree->visualRect(node).center();
    QMimeData mime;
    mime.setData(QString::fromLatin1(kContractIdsMime), f.id.toUtf8());
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent over(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(tree->viewport(), &over);
    // The tree must accept the drag on the move event, before any drop.
    QVERIFY(over.isAccepted());
    f.user.answer(true);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(tree->viewport(), &drop);
    QCOMPARE(f.user.texts(), QStringList{u"您确认要把当前选中的记录移动到此目录下吗？"_s});
    // CLASSID 1 is the 财务 group inserted above, so the contract was moved into it.
    QCOMPARE(f.book.db.scalar(u"SELECT CLASSID FROM ClassRecord WHERE CID=?"_s, {f.id}).toInt(), 1);

    QSignalSpy lists(f.window.get(), &MainWindow::openListsRequested);
    // After its own drag, the tree still opens a dropped book.
    QVERIFY(dropFiles(tree->viewport(), {other.path}).taken());
    QTRY_COMPARE(lists.count(), 1);
    QCOMPARE(appState().currentFile, other.path);
}

void TestMainDrops::contractFormList()
{
    ScriptedPrompts user;
    TestBook book;
    appState() = AppState();
    // With the question turned off and the storage mode set here, the drop goes through without
    // any dialog.
    appState().askAttachMode = false;
    AttachmentCommands::setStorageMode(AttachmentMode::KeepInPlace);
    const QString id = book.addContract({{u"ContName"_s, u"审计服务合同"_s}, {u"RangeEdit"_s, 0}});
    const QString a = book.filePath(u"in/a.txt"_s);
    const QString b = book.filePath(u"in/b.txt"_s);
    writeFile(a, "a");
    writeFile(b, "b");
    // A standalone form on the book, with no main window.
    ContractForm form(book.db);
    form.openEdit(id);
    QVERIFY(form.attachmentAddAction()->isEnabled());
    QVERIFY(dropFiles(form.attachmentGrid()->viewport(), {a, b}).taken());
    QTRY_COMPARE(form.attachmentGrid()->model()->rowCount(), 2);
    QCOMPARE(book.db.scalar(u"SELECT group_concat(ContID || AttTitle, ',') FROM Attachment"_s).toString(),
        u"%1a,%1b"_s.arg(id));
    QVERIFY(form.attachmentOpenAction()->isEnabled());
    QVERIFY(user.shown.isEmpty());
}

void TestMainDrops::contractFormSavesNewContractFirst()
{
    ScriptedPrompts user;
    TestBook book;
    appState() = AppState();
    appState().askAttachMode = false;
    const QString a = book.filePath(u"in/a.txt"_s);
    writeFile(a, "a");
    ContractForm form(book.db);
    // A new, unsaved contract: it has no row in Contract yet.
    form.openNew();
    form.numberEdit()->setText(u"HT-9"_s);
    form.nameEdit()->setText(u"新合同"_s);
    form.aNameEdit()->setText(u"甲"_s);
    form.bNameEdit()->setText(u"乙"_s);

    // 否: nothing is saved, nothing added.
    user.answer(false);
    QVERIFY(dropFiles(form.attachmentGrid()->viewport(), {a}).taken());
    QTRY_COMPARE(user.shown.size(), 1);
    QCOMPARE(user.texts(), QStringList{u"当前合同未保存，保存后才能进行相关操作。是否要保存？"_s});
    // Answering no saves nothing, and the file is not added.
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM Contract"_s).toInt(), 0);

    // 是: the contract is saved, then the file goes through the dialog.
    user.answer(true);
    // Clicks OK on the attachment dialog once it shows up as modal.
    whenModal(ObjectNames::TFAttachment, [](QDialog *d) { static_cast<AttachmentDialog *>(d)->okButton()->click(); });
    QVERIFY(dropFiles(form.attachmentGrid()->viewport(), {a}).taken());
    QTRY_COMPARE(form.attachmentGrid()->model()->rowCount(), 1);
    QCOMPARE(
        book.db.scalar(u"SELECT ContName FROM Contract WHERE ID = ?"_s, {form.contractId()}).toString(), u"新合同"_s);
    QCOMPARE(book.db.scalar(u"SELECT ContID FROM Attachment"_s).toString(), form.contractId());
    // Both drops asked the save question, one prompt each.
    QCOMPARE(user.shown.size(), 2);
}

void TestMainDrops::contractFormOfGoneContract()
{
    ScriptedPrompts user;
    TestBook book;
    appState() = AppState();
    const QString a = book.filePath(u"in/a.txt"_s);
    writeFile(a, "a");
    ContractForm form(book.db);
    // The ID has no row in the book.
    form.openEdit(u"gone"_s);
    user.clear();
    // The drop is refused without any prompt and adds nothing.
    QVERIFY(dropFiles(form.attachmentGrid()->viewport(), {a}).refused());
    QCoreApplication::processEvents();
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM Attachment"_s).toInt(), 0);
    QVERIFY(user.shown.isEmpty());
}

QTEST_MAIN(TestMainDrops)
#include "tst_maindrops.moc"
