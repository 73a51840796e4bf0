// 复制账本: the open book copied to a server or from it on a thread and
// connections of its own; the window keeps serving its events while the
// copy is held back, and 取消 leaves no copy behind.

#include "core/data/ScriptedBookDialogs.h"
#include "data/BookCopyCommand.h"
#include "data/books/BookFiles.h"
#include "data/Db.h"
#include "support/HeldLock.h"
#include "support/ScriptedPrompts.h"
#include "support/TaskWindow.h"
#include "support/TestBook.h"
#include "support/TestServer.h"

#include <QFileInfo>
#include <QtTest>
#include <optional>

using namespace Qt::StringLiterals;

class TestBookCopy : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { qunsetenv("VESK_TEST_DRIVER"); }
    void heldBackWhileWindowServes_data();
    void heldBackWhileWindowServes();
};

void TestBookCopy::heldBackWhileWindowServes_data()
{
    QTest::addColumn<bool>("toServer");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("file to server, another user lets go") << true << false;
    QTest::newRow("file to server, 取消 while held back") << true << true;
    QTest::newRow("server to file, another user lets go") << false << false;
    QTest::newRow("server to file, 取消 while held back") << false << true;
}

// Copying into a server waits for another user making a table of the same
// name; copying from it for another user's lock on the contracts.
void TestBookCopy::heldBackWhileWindowServes()
{
    QFETCH(bool, toServer);
    QFETCH(bool, cancel);
    VESK_REQUIRE_SERVER();
    if (!toServer)
        qputenv("VESK_TEST_DRIVER", "server");
    TestBook book;
    book.addContract({{u"ContNumber"_s, u"HT-1"_s}, {u"ContName"_s, u"设备采购"_s}});
    book.addContract({{u"ContNumber"_s, u"HT-2"_s}, {u"ContName"_s, u"软件维护"_s}});
    ScriptedPrompts user;
    ScriptedBookDialogs dialogs;
    std::optional<TestServer> target;
    const QString targetFile = book.filePath(u"副本.vsk"_s);
    std::optional<HeldLock> lock;
    if (toServer) {
        target.emplace();
        ServerBookChoice choice = serverChoiceOf(target->conninfo());
        choice.accepted = true;
        dialogs.servers << choice;
        lock.emplace(target->conninfo(), u"CREATE TABLE contract (id integer)"_s);
    } else {
        user.answer(targetFile);
        lock.emplace(book.path, u"LOCK TABLE contract IN ACCESS EXCLUSIVE MODE"_s);
    }
    bool acted = false;
    cancelOrLetGoWhenShown(
        this, cancel, [&] { lock->release(); }, &acted);
    QWidget window;
    const bool copied = BookCopyCommand::run(book.db, dialogs, &window);

    QVERIFY(acted);
    QCOMPARE(copied, !cancel);
    if (!cancel)
        QVERIFY(lock->releasedInTime());
    lock.reset();
    // One message after the target was chosen, and no failure.
    QCOMPARE(user.last()->kind, u"message"_s);
    QCOMPARE(user.shown.size(), toServer ? 1 : 2);
    QVERIFY2(user.last()->icon != PromptIcon::Error, qPrintable(user.lastText()));
    if (cancel)
        QCOMPARE(user.lastText(), u"复制已取消，没有留下复制的账本。"_s);
    else
        QVERIFY2(user.lastText().startsWith(u"已复制合同数据库到"_s), qPrintable(user.lastText()));
    if (toServer) {
        PgConnection conn = target->connect();
        QCOMPARE(conn.tableExists(u"contract"_s), !cancel);
        if (!cancel)
            QCOMPARE(conn.scalar(u"SELECT count(*) FROM contract"_s).toInt(), 2);
    } else {
        QCOMPARE(QFileInfo::exists(targetFile), !cancel);
        if (!cancel) {
            Db copy;
            copy.open(targetFile, Db::Mode::ReadOnly);
            QCOMPARE(copy.scalar(u"SELECT count(*) FROM Contract"_s).toInt(), 2);
        }
    }
}

QTEST_MAIN(TestBookCopy)
#include "tst_bookcopy.moc"
