// An import writes through a connection of its own: while its transaction
// is open, what reads the book's connection (the lists following another
// user's change, in the progress dialog's event loop) sees only committed
// rows, and a statement failing there leaves the import whole.

#include "app/ObjectNames.h"
#include "data/Db.h"
#include "records/ImportDialog.h"
#include "support/ScriptedPrompts.h"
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
    void cleanup() { qunsetenv("VESK_TEST_DRIVER"); }
};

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
    TestBook book;
    QCOMPARE(TestBook::onServer(), server);
    book.addContract({{u"ContNumber"_s, u"HT-0"_s}, {u"ContName"_s, u"原有合同"_s}});
    const QString path = book.filePath(u"台账.csv"_s);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("合同编号,合同名称,合同甲方,合同乙方,收付类型,合同金额\n"
                "HT-1,设备采购,青杉公司,远山公司,付款,1200\n"
                "HT-2,软件维护,青杉公司,北辰公司,收款,800\n"
                "HT-3,场地租赁,青杉公司,南湖公司,付款,5000\n");
    }
    ScriptedPrompts user;
    ImportDialog dlg(book.db);
    QString error;
    QVERIFY2(dlg.openFile(path, &error), qPrintable(error));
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

    QVERIFY2(dlg.result() == QDialog::Accepted, qPrintable(user.lastText()));
    QCOMPARE(dlg.summary().added, 3);
    QVERIFY(!seen.isEmpty());
    QCOMPARE(failed, seen.size());
    // Only the committed contract, every time the window looked.
    QCOMPARE(seen, QList<int>(seen.size(), 1));
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM Contract"_s).toInt(), 4);
}

QTEST_MAIN(TestImportConnection)
#include "tst_importconnection.moc"
