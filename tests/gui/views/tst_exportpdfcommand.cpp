// veskcont export-pdf: the list of every contract into a PDF without a
// window, and its errors on stderr with the exit code.

#include "data/Db.h"
#include "views/ExportPdfCommand.h"
#include "support/PdfText.h"
#include "support/TestBook.h"

#include <QBuffer>
#include <QFile>
#include <QTextStream>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestExportPdfCommand : public QObject {
    Q_OBJECT
private slots:
    void writesTheList_data();
    void writesTheList();
};

void TestExportPdfCommand::writesTheList_data()
{
    QTest::addColumn<QStringList>("args"); // BOOK and OUT stand for the fixture's paths
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    QTest::newRow("written") << QStringList{u"BOOK"_s, u"OUT"_s} << 0 << u"合同列表已导出到"_s;
    QTest::newRow("no such book") << QStringList{u"NOBOOK"_s, u"OUT"_s} << 1 << QString();
    QTest::newRow("folder missing") << QStringList{u"BOOK"_s, u"NODIR"_s} << 1 << u"PDF没有导出：文件"_s;
    QTest::newRow("unknown option") << QStringList{u"BOOK"_s, u"OUT"_s, u"--all"_s} << 2 << u"不认识的选项"_s;
    QTest::newRow("one file") << QStringList{u"BOOK"_s} << 2 << u"用法："_s;
}

void TestExportPdfCommand::writesTheList()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    TestBook book;
    for (int i = 0; i < 3; ++i)
        book.addContract({{u"ContNumber"_s, u"HT-%1"_s.arg(i)}, {u"ContName"_s, u"合同%1"_s.arg(i)},
                          {u"ContAName"_s, u"北方金属材料有限公司"_s}, {u"ContTotal"_s, 100.0 * i}, {u"RangeEdit"_s, 0}});
    const QString out = book.filePath(u"列表.pdf"_s);
    for (QString &a : args)
        a = a == u"BOOK"_s     ? book.path
            : a == u"NOBOOK"_s ? book.filePath(u"没有.vsk"_s)
            : a == u"OUT"_s    ? out
            : a == u"NODIR"_s  ? book.filePath(u"没有/列表.pdf"_s)
                               : a;
    QByteArray none;
    QBuffer in(&none);
    in.open(QIODevice::ReadOnly);
    QString stdoutText, stderrText;
    QTextStream o(&stdoutText), e(&stderrText);
    QCOMPARE(runExportPdf(args, in, o, e), exitCode);
    o.flush();
    e.flush();
    QCOMPARE(QFile::exists(out), exitCode == 0);
    if (exitCode == 0) {
        QVERIFY(stderrText.isEmpty());
        QVERIFY2(stdoutText.startsWith(said) && stdoutText.contains(u"3 个合同"_s), qPrintable(stdoutText));
        QFile pdf(out);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
        // What a reader finds: the Chinese as shown, not Kangxi radicals in
        // place of characters that share their glyphs (⽅ for 方).
        QString failed;
        const QString text = pdfText(out, false, &failed);
        QVERIFY2(!text.isNull(), qPrintable(failed));
        for (const QString &part : {u"合同信息"_s, u"合同总价"_s, u"合同2"_s})
            QVERIFY2(text.contains(part), qPrintable(part + u" in "_s + text));
        for (const QString &part : {u"合同甲方"_s, u"北方金属材料有限公司"_s, u"第 1 页，共 "_s}) {
            QVERIFY2(text.contains(part), qPrintable(part));
        }
    } else {
        QVERIFY(stdoutText.isEmpty());
        QVERIFY(!stderrText.isEmpty());
        QVERIFY2(stderrText.startsWith(said), qPrintable(stderrText));
    }
}

QTEST_MAIN(TestExportPdfCommand)
#include "tst_exportpdfcommand.moc"
