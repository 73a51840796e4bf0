#include "data/Db.h"
#include "data/FilePassword.h"
#include "support/TestBook.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QByteArray kGood = "合同编号,合同名称,合同甲方,合同乙方,合同金额,收付类型\nHT-1,一,甲,乙,1,收款\nHT-2,二,甲,乙,2,付款\n";
const QByteArray kOneBad = kGood + "HT-3,三,甲,乙,很多,收款\n";

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};
} // namespace

class TestImportCommand : public QObject {
    Q_OBJECT
private slots:
    void command_data();
    void command();
    void readOnlyBook();

private:
    Run run(const QStringList &args, const QByteArray &input = {});
    QString m_appDir;
};

Run TestImportCommand::run(const QStringList &args, const QByteArray &input)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"VESKCONT_APPDIR"_s, m_appDir);
    env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VESK_VESKCONT_PATH), QStringList{u"import"_s} + args);
    Run r;
    if (!p.waitForStarted(30000))
        return r;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// file, options, password of the book -> exit code, what stdout and stderr
// start with, contracts in the book afterwards
void TestImportCommand::command_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("contracts");
    const QString added = u"新增 2 个合同，更新 0 个，跳过 0 个已有合同，拒绝 0 行。\n"_s;
    QTest::newRow("written") << kGood << QStringList() << QString() << 0 << added << QString() << 2;
    QTest::newRow("dry run") << kGood << QStringList{u"--dry-run"_s} << QString() << 0
                             << u"试导入，合同数据库没有改动："_s + added << QString() << 0;
    QTest::newRow("refused row")
        << kOneBad << QStringList() << QString() << 1
        << u"有 1 行不能导入，没有写入任何合同。其余的行可新增 2 个合同，更新 0 个，跳过 0 个已有合同。\n"_s
        << u"第 4 行“合同总价”：合同总价不是一个有效的数字：“很多”。请输入数字，例如 1234.56。\n"
           "合同没有导入：有 1 行不能导入。加 --skip-refused 可以跳过这些行，导入其余的行。\n"_s
        << 0;
    QTest::newRow("refused row skipped")
        << kOneBad << QStringList{u"--skip-refused"_s} << QString() << 0
        << u"新增 2 个合同，更新 0 个，跳过 0 个已有合同，拒绝 1 行。\n"_s
        << u"第 4 行“合同总价”：合同总价不是一个有效的数字：“很多”。请输入数字，例如 1234.56。\n"_s << 2;
    QTest::newRow("existing, unknown column")
        << QByteArray("合同编号,合同名称,旧编号\nOLD,新名,x\n") << QStringList{u"--existing"_s, u"update"_s}
        << QString() << 0 << u"新增 0 个合同，更新 1 个，跳过 0 个已有合同，拒绝 0 行。\n"_s
        << u"标题“旧编号”不是合同的字段，这一列不导入。\n"_s << 1;
    QTest::newRow("password from stdin") << kGood << QStringList{u"--password-stdin"_s} << u"秘密"_s << 0 << added
                                         << QString() << 2;
    QTest::newRow("password missing") << kGood << QStringList() << u"秘密"_s << 1 << QString()
                                      << u"合同数据库“%BOOK%”有密码保护"_s << 0;
    QTest::newRow("no file") << QByteArray() << QStringList() << QString() << 1 << QString()
                             << u"不能读取文件“%FILE%”"_s << 0;
    QTest::newRow("no such sheet") << kGood << QStringList{u"--sheet"_s, u"第二页"_s} << QString() << 1 << QString()
                                   << u"合同没有导入：文件中没有名为“第二页”的工作表。\n"_s << 0;
    QTest::newRow("bad existing") << kGood << QStringList{u"--existing"_s, u"merge"_s} << QString() << 2 << QString()
                                  << u"选项 --existing 的取值“merge”不对，只能是 skip、update 或 add。\n用法："_s << 0;
    QTest::newRow("unknown option") << kGood << QStringList{u"--force"_s} << QString() << 2 << QString()
                                    << u"不认识的选项“--force”。\n用法：veskcont import "_s << 0;
    QTest::newRow("one file only") << kGood << QStringList{u"ONLY"_s} << QString() << 2 << QString()
                                   << u"用法：veskcont import "_s << 0;
}

void TestImportCommand::command()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, options);
    QFETCH(QString, password);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(int, contracts);
    TestBook book;
    m_appDir = book.dir();
    if (options.contains(u"update"_s))
        book.addContract({{u"ContNumber"_s, u"OLD"_s}, {u"ContName"_s, u"旧名"_s}, {u"ContAName"_s, u"甲"_s},
                          {u"ContBName"_s, u"乙"_s}, {u"ContTotal"_s, 1.0}, {u"ContType"_s, u"收款"_s}});
    if (!password.isEmpty())
        storePassword(book.db, password, {});
    const QString path = book.filePath(u"list.csv"_s);
    if (!file.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    QStringList args{book.path};
    if (options.contains(u"ONLY"_s))
        options.clear();
    else
        args << path;
    const int before = book.db.scalar(u"SELECT count(*) FROM Contract"_s).toInt();
    const Run r = run(args + options, password.toUtf8() + '\n');
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.out, out);
    const QString expected = QString(err).replace(u"%BOOK%"_s, book.path).replace(u"%FILE%"_s, path);
    if (expected.endsWith(u'\n'))
        QCOMPARE(r.err, expected);
    else
        QVERIFY2(r.err.startsWith(expected), qPrintable(r.err));
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM Contract"_s).toInt() - before + (options.contains(u"update"_s) ? 1 : 0),
             contracts);
    if (options.contains(u"update"_s))
        QCOMPARE(book.db.scalar(u"SELECT ContName FROM Contract WHERE ContNumber = 'OLD'"_s).toString(), u"新名"_s);
}

// A book the user may not write: checked, never changed.
void TestImportCommand::readOnlyBook()
{
    TestBook book;
    m_appDir = book.dir();
    const QString path = book.filePath(u"list.csv"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(kGood);
    f.close();
    book.db.close();
    QVERIFY(QFile::setPermissions(book.path, QFile::ReadOwner | QFile::ReadUser));
    if (QFileInfo(book.path).isWritable())
        QSKIP("running as a user who may write any file");
    Run r = run({book.path, path});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, u"合同数据库是只读的，不能导入合同。\n"_s);
    r = run({book.path, path, u"--dry-run"_s});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, u"试导入，合同数据库没有改动：新增 2 个合同，更新 0 个，跳过 0 个已有合同，拒绝 0 行。\n"_s);
}

QTEST_GUILESS_MAIN(TestImportCommand)
#include "tst_importcommand.moc"
