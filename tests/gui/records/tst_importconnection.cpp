// An import writes through a connection of its own: while its transaction
// is open, what reads the book's connection (the lists following another
// user's change, in the progress dialog's event loop) sees only committed
// rows, and a statement failing there leaves the import whole.

#include "app/ObjectNames.h"
#include "data/Db.h"
#include "records/ImportDialog.h"
#include "support/HeldLock.h"
#include "support/ScriptedPrompts.h"
#include "support/TaskWindow.h"
#include "support/TestBook.h"
#include "support/TestServer.h"

#include <QFile>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestImportConnection : public QObject {
    Q_OBJECT
private slots:
    void windowConnectionStaysOutside_data();
    void windowConnectionStaysOutside();
    void heldBackWhileWindowServes_data();
    void heldBackWhileWindowServes();
    void cleanup() { qunsetenv("VESK_TEST_DRIVER"); }
};

namespace {
// A book with one contract, the dialog on a file of three more.
struct ImportFixture {
    TestBook book;
    ScriptedPrompts user;
    ImportDialog dlg{book.db};
    QString error;

    bool open()
    {
        book.addContract({{u"ContNumber"_s, u"HT-0"_s}, {u"ContName"_s, u"原有合同"_s}});
        const QString path = book.filePath(u"台账.csv"_s);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("合同编号,合同名称,合同甲方,合同乙方,收付类型,合同金额\n"
                "HT-1,设备采购,青杉公司,远山公司,付款,1200\n"
                "HT-2,软件维护,青杉公司,北辰公司,收款,800\n"
                "HT-3,场地租赁,青杉公司,南湖公司,付款,5000\n");
        f.close();
        return dlg.openFile(path, &error);
    }
};
} // namespace

void TestImportConnection::windowConnectionStaysOutside_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("file book") << false;
    QTest::newRow("server book") << true;
}

void TestImportConnection::windowConnectionStaysOutside()
{
    QFETCH(bool, server);
    if (server) {
        VESK_REQUIRE_SERVER();
        qputenv("VESK_TEST_DRIVER", "server");
    } else {
        qunsetenv("VESK_TEST_DRIVER");
    }
    QCOMPARE(TestBook::onServer(), server);
    ImportFixture f;
    QVERIFY2(f.open(), qPrintable(f.error));
    TestBook &book = f.book;
    ImportDialog &dlg = f.dlg;
    QList<int> seen;
    int failed = 0;
    dlg.setProgressHook([&] {
        seen << book.db.scalar(u"SELECT count(*) FROM Contract"_s).toInt();
        // A list statement failing on the book's connection.
        try {
            book.db.scalar(u"SELECT NoSuchColumn FROM Contract"_s);
        } catch (const DbError &) {
            ++failed;
        }
    });
    dlg.show();
    QTest::mouseClick(dlg.findChild<QPushButton *>(ObjectNames::btnImportRun), Qt::LeftButton);

    QVERIFY2(dlg.result() == QDialog::Accepted, qPrintable(f.user.lastText()));
    QCOMPARE(dlg.summary().added, 3);
    QVERIFY(!seen.isEmpty());
    QCOMPARE(failed, seen.size());
    // Only the committed contract, every time the window looked.
    QCOMPARE(seen, QList<int>(seen.size(), 1));
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM Contract"_s).toInt(), 4);
}

void TestImportConnection::heldBackWhileWindowServes_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("another user lets go") << false;
    QTest::newRow("取消 while held back") << true;
}

// Another user's lock holds the import's first write back; the window's
// own timer still runs, lets the lock go or presses 取消.
void TestImportConnection::heldBackWhileWindowServes()
{
    QFETCH(bool, cancel);
    VESK_REQUIRE_SERVER();
    qputenv("VESK_TEST_DRIVER", "server");
    ImportFixture f;
    QVERIFY2(f.open(), qPrintable(f.error));
    f.dlg.show();

    HeldLock lock(f.book.path, u"LOCK TABLE contract IN SHARE MODE"_s);
    bool acted = false;
    cancelOrLetGoWhenShown(
        this, cancel, [&] { lock.release(); }, &acted);
    QTest::mouseClick(f.dlg.findChild<QPushButton *>(ObjectNames::btnImportRun), Qt::LeftButton);

    QVERIFY(acted);
    if (cancel) {
        QCOMPARE(f.user.texts(), QStringList{u"导入已取消，没有写入任何合同。"_s});
        QVERIFY(f.dlg.result() != QDialog::Accepted);
        lock.release();
        QCOMPARE(f.book.db.scalar(u"SELECT count(*) FROM Contract"_s).toInt(), 1);
    } else {
        QVERIFY(lock.releasedInTime());
        QVERIFY2(f.dlg.result() == QDialog::Accepted, qPrintable(f.user.lastText()));
        QCOMPARE(f.dlg.summary().added, 3);
        QCOMPARE(f.book.db.scalar(u"SELECT count(*) FROM Contract"_s).toInt(), 4);
    }
}

QTEST_MAIN(TestImportConnection)
#include "tst_importconnection.moc"
