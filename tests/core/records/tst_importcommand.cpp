/*
 * Runs the import command of the built veskcont executable as a child process against a TestBook,
 * then checks the exit code, exact stdout, stderr and the change in contract count. Each data row
 * gives the file bytes, the extra options and an optional book password. run sends the password
 * line on stdin and points the program at the book's directory through VESKCONT_APPDIR. The inputs
 * cover CSV with a number that cannot be parsed, Excel's UTF-16 text with and without a byte order
 * mark, a compressed workbook that inflates far past its size, a read-only book and bad command
 * lines.
 */
#include "data/Db.h"
#include "data/books/FilePassword.h"
#include "support/TestBook.h"

#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QtTest>
#include <zip.h>

using namespace Qt::StringLiterals;

namespace {
// A header row and two contracts. kOneBad appends a third contract with a non-numeric amount,
// which is row 4 counting the header.
const QByteArray kGood = "合同编号,合同名称,合同甲方,合同乙方,合同金额,收付类型\nHT-1,一,甲,乙,1,收款\nHT-2,二,甲,乙,2,付款\n";
const QByteArray kOneBad = kGood + "HT-3,三,甲,乙,很多,收款\n";

// The contracts of kGood as Excel saves Unicode text: UTF-16LE with its
// byte order mark, tabs between the fields.
QByteArray unicodeText(bool mark)
{
    // Commas become tabs and LF becomes CRLF.
    const QString text = QString::fromUtf8(kGood).replace(u',', u'\t').replace(u"\n"_s, u"\r\n"_s);
    // The two-byte mark is prepended by hand only when asked for. The unmarked case must be
    // refused as an unknown encoding.
    return (mark ? QByteArray("\xFF\xFE") : QByteArray()) + QStringEncoder(QStringConverter::Utf16LE).encode(text);
}

// A workbook whose shared strings inflate a thousand times: 20 MB in about 20 KB.
QByteArray sharedStringsBomb()
{
    // Repeats one shared string until the XML passes 20 MiB. The repeated text deflates to a small
    // archive.
    QByteArray strings = "<sst>";
    while (strings.size() < (20 << 20))
        strings += "<si><t>合同编号</t></si>";
    strings += "</sst>";
    const QList<std::pair<const char *, QByteArray>> parts{
        {"xl/workbook.xml", "<workbook><sheets><sheet name=\"合同\" sheetId=\"1\" id=\"rId1\"/></sheets></workbook>"},
        {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row><c t=\"s\"><v>0</v></c></row></sheetData></worksheet>"},
        {"xl/sharedStrings.xml", strings}};
    // The zip is written in a temporary directory. The directory is removed when this function
    // returns, after the bytes have been read back.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"bomb.xlsx"_s);
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), 0);
    for (const auto &[name, data] : parts) {
        zipOpenNewFileInZip(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION);
        zipWriteInFileInZip(zip, data.constData(), unsigned(data.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Run {
    // Stays -1 when the process does not start or finish in time, and becomes -2 when it does not
    // exit normally.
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

// Prepends "import" to args. The process gets 30 s to start and 120 s to finish. Closing stdin
// after the input means a program that reads the password sees end of input.
Run TestImportCommand::run(const QStringList &args, const QByteArray &input)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"VESKCONT_APPDIR"_s, m_appDir);
    // Makes the program's output UTF-8, so the fromUtf8 decoding below matches it.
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
    // The expected summary for kGood written in full: two new contracts.
    const QString added = u"新增 2 个合同，更新 0 个，跳过 0 个已有合同，拒绝 0 行。\n"_s;
    QTest::newRow("written") << kGood << QStringList() << QString() << 0 << added << QString() << 2;
    // A dry run prints the same counts after a prefix but writes no contract.
    QTest::newRow("dry run") << kGood << QStringList{u"--dry-run"_s} << QString() << 0
                             << u"试导入，合同数据库没有改动："_s + added << QString() << 0;
    // Without --skip-refused, one bad row stops the whole file, and stdout still reports what the
    // other rows would have done.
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
    // The unknown column is reported and skipped. The row updates contract OLD, which command adds
    // beforehand.
    QTest::newRow("existing, unknown column")
        << QByteArray("合同编号,合同名称,旧编号\nOLD,新名,x\n") << QStringList{u"--existing"_s, u"update"_s}
        << QString() << 0 << u"新增 0 个合同，更新 1 个，跳过 0 个已有合同，拒绝 0 行。\n"_s
        << u"标题“旧编号”不是合同的字段，这一列不导入。\n"_s << 1;
    QTest::newRow("password from stdin") << kGood << QStringList{u"--password-stdin"_s} << u"秘密"_s << 0 << added
                                         << QString() << 2;
    // The book has a password but --password-stdin is not given, so the run fails, and stderr is
    // checked as a prefix.
    QTest::newRow("password missing") << kGood << QStringList() << u"秘密"_s << 1 << QString()
                                      << u"合同数据库“%BOOK%”有密码保护"_s << 0;
    QTest::newRow("Excel Unicode text") << unicodeText(true) << QStringList() << QString() << 0 << added << QString()
                                        << 2;
    QTest::newRow("UTF-16 without mark")
        << unicodeText(false) << QStringList() << QString() << 1 << QString()
        << u"不能读取文件“%FILE%”：文件的编码不能识别。能读取的编码有 UTF-8、GB18030（GBK）和带字节顺序标记的 UTF-16。\n"_s
        << 0;
    QTest::newRow("workbook bomb") << sharedStringsBomb() << QStringList{u"--dry-run"_s} << QString() << 1 << QString()
                                   << u"不能读取工作簿“%FILE%”：xl/sharedStrings.xml 解压后超过了允许的大小（压缩数据的 "
                                      "100 倍，至少 16 MB，至多 1 GB），文件可能是恶意构造的。\n"_s
                                   << 0;
    // With empty file bytes, command writes no list.csv, so the path names a file that is not
    // there.
    QTest::newRow("no file") << QByteArray() << QStringList() << QString() << 1 << QString()
                             << u"不能读取文件“%FILE%”"_s << 0;
    QTest::newRow("no such sheet") << kGood << QStringList{u"--sheet"_s, u"第二页"_s} << QString() << 1 << QString()
                                   << u"合同没有导入：文件中没有名为“第二页”的工作表。\n"_s << 0;
    // Usage errors exit with 2. Read and import failures exit with 1.
    QTest::newRow("bad existing") << kGood << QStringList{u"--existing"_s, u"merge"_s} << QString() << 2 << QString()
                                  << u"选项 --existing 的取值“merge”不对，只能是 skip、update 或 add。\n用法："_s << 0;
    QTest::newRow("unknown option") << kGood << QStringList{u"--force"_s} << QString() << 2 << QString()
                                    << u"不认识的选项“--force”。\n用法：veskcont import "_s << 0;
    // "ONLY" makes command pass the book path alone, with no file and no options.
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
    // Set for each case, so run points the program at this book's directory.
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
    // A password line is always sent, even a bare newline when the book has no password.
    const Run r = run(args + options, password.toUtf8() + '\n');
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.out, out);
    // An expected text that ends in a newline must match stderr exactly. Otherwise it only has to
    // start stderr.
    const QString expected = QString(err).replace(u"%BOOK%"_s, book.path).replace(u"%FILE%"_s, path);
    if (expected.endsWith(u'\n'))
        QCOMPARE(r.err, expected);
    else
        QVERIFY2(r.err.startsWith(expected), qPrintable(r.err));
    // In the update case the existing contract is already counted in before, so 1 is added: 0 new
    // plus 1 updated gives the expected 1.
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
    // Closes the test's own connection before the book file is made read-only.
    book.db.close();
    QVERIFY(QFile::setPermissions(book.path, QFile::ReadOwner | QFile::ReadUser));
    // Some users can still write the file after the permission change, which would make the check
    // meaningless, so the test is skipped for them.
    if (QFileInfo(book.path).isWritable())
        QSKIP("running as a user who may write any file");
    Run r = run({book.path, path});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, u"合同数据库是只读的，不能导入合同。\n"_s);
    // A dry run still works on a read-only book and reports what would be imported.
    r = run({book.path, path, u"--dry-run"_s});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, u"试导入，合同数据库没有改动：新增 2 个合同，更新 0 个，跳过 0 个已有合同，拒绝 0 行。\n"_s);
}

QTEST_GUILESS_MAIN(TestImportCommand)
#include "tst_importcommand.moc"
