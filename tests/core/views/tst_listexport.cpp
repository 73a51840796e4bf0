/*
 * Checks list export to tab-separated text, HTML and xlsx by building a contract book, showing it
 * through a sorted, filtered GridModel wrapped in a GridExportSource, and reading the written file
 * back. Each test builds its own Fixture or book, calls exportList with a format and a path, then
 * compares bytes, searches the HTML, or pulls xlsx parts out with the external unzip tool. Further
 * cases cover overwriting an existing file, progress callbacks, the error raised for a path that
 * cannot be created, and how exportFileName swaps a chosen path's extension for the format's.
 */
#include "support/TestBook.h"
#include "views/GridExportSource.h"
#include "views/GridModel.h"
#include "views/ListExport.h"
#include "views/ViewConfig.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Three contracts; the list shows name, amount and remark, sorted by amount
// descending and filtered to amounts above 10.
struct Fixture {
    TestBook book;
    GridModel model;
    std::unique_ptr<GridExportSource> source;

    Fixture()
    {
        // The name carries HTML-special characters and double quotes, and the remark carries a
        // newline and a tab, so each format's escaping and line handling shows in the output.
        book.addContract({{u"ContName"_s, u"供货 <A&B> \"甲\""_s}, {u"ContTotal"_s, 1234.5},
                          {u"ContRemark"_s, u"第一行\n第二行\t制表"_s}});
        // At 5.0 this row fails the filter below, so no export may contain its name.
        book.addContract({{u"ContName"_s, u"小额"_s}, {u"ContTotal"_s, 5.0}});
        // The total is negative but passes the filter, which compares absolute values; the NULL
        // remark exports as an empty field.
        book.addContract({{u"ContName"_s, u"维修"_s}, {u"ContTotal"_s, -20000.0}, {u"ContRemark"_s, QVariant()}});
        book.addContract({{u"ContName"_s, u"大单"_s}, {u"ContTotal"_s, 99999.99}});
        model.setColumns(loadGridColumns(book.db, u"Contract"_s, u"con"_s));
        model.open(book.db, ListQuery{u"SELECT * FROM Contract"_s, {}});
        const int total = model.columnOfField(u"ContTotal"_s);
        model.sort(total, Qt::DescendingOrder);
        // Keeps rows whose absolute total exceeds 10. Of 1234.5, 5.0, -20000 and 99999.99, only
        // 5.0 drops, which leaves three rows shown in descending order as 99999.99, 1234.5,
        // -20000.
        model.setRowFilter([this, total](int r) { return std::abs(model.sourceCell(r, total).toDouble()) > 10; });
        // Each column pairs a model column index with a width; the export follows this order
        // rather than the table's.
        source = std::make_unique<GridExportSource>(
            model, QList<GridExportSource::Column>{{model.columnOfField(u"ContName"_s), 120},
                                                   {total, 80},
                                                   {model.columnOfField(u"ContRemark"_s), 60}});
    }
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // An unreadable file yields an empty array, which then fails the comparison instead of
    // aborting the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray unzip(const QString &path, const QString &member)
{
    QProcess p;
    // With -p, unzip writes the member's contents to standard output; a timeout after 30 seconds
    // or a non-zero exit gives an empty array, which callers check with isEmpty.
    p.start(u"unzip"_s, {u"-p"_s, path, member});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QByteArray();
    return p.readAllStandardOutput();
}
} // namespace

class TestListExport : public QObject {
    Q_OBJECT
private slots:
    void text();
    void html();
    void xlsx();
    void xlsxDatesSheetNameAndHeader();
    void overwritesAndReportsProgress();
    void cannotCreate_data();
    void cannotCreate();
    void fileName_data();
    void fileName();
};

void TestListExport::text()
{
    Fixture f;
    const QString path = f.book.filePath(u"list.txt"_s);
    exportList(*f.source, ExportFormat::Text, path);
    // The remark's newline and tab each become a single space, so a row stays on one line with one
    // field per tab; the NULL remark and the absent one both leave an empty last field.
    const QByteArray expected = u"合同名称\t合同总价\t合同备注\n"
                                "大单\t￥99,999.99\t\n"
                                "供货 <A&B> \"甲\"\t￥1,234.50\t第一行 第二行 制表\n"
                                "维修\t￥-20,000.00\t\n"_s.toUtf8();
    QCOMPARE(readAll(path), expected);
}

void TestListExport::html()
{
    Fixture f;
    const QString path = f.book.filePath(u"list.html"_s);
    exportList(*f.source, ExportFormat::Html, path);
    const QString html = QString::fromUtf8(readAll(path));
    QVERIFY(html.startsWith(u"<!DOCTYPE html>"_s));
    QVERIFY(html.contains(u"<meta charset=\"utf-8\">"_s));
    QVERIFY(html.contains(u"<tr><th>合同名称</th><th>合同总价</th><th>合同备注</th></tr>"_s));
    // In HTML the newline becomes <br> while the tab stays as it is, and only the money column
    // carries class n.
    QVERIFY2(html.contains(u"<tr><td>供货 &lt;A&amp;B&gt; &quot;甲&quot;</td><td class=\"n\">￥1,234.50</td>"
                           "<td>第一行<br>第二行\t制表</td></tr>"_s),
             qPrintable(html));
    // One header row plus the three filtered rows.
    QCOMPARE(html.count(u"<tr>"_s), 4);
    QVERIFY(html.indexOf(u"大单"_s) < html.indexOf(u"维修"_s));
    QVERIFY(!html.contains(u"小额"_s));
    QVERIFY(html.trimmed().endsWith(u"</html>"_s));
}

void TestListExport::xlsx()
{
    Fixture f;
    const QString path = f.book.filePath(u"list.xlsx"_s);
    exportList(*f.source, ExportFormat::Excel, path);
    const QString sheet = QString::fromUtf8(unzip(path, u"xl/worksheets/sheet1.xml"_s));
    QVERIFY2(!sheet.isEmpty(), "sheet1.xml missing");
    // Captions in row 1, then rows in the shown order; amounts are numbers.
    QVERIFY2(sheet.contains(u"<c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t>合同名称</t></is></c>"_s), qPrintable(sheet));
    QVERIFY2(sheet.contains(u"<c r=\"A2\" t=\"inlineStr\"><is><t>大单</t></is></c><c r=\"B2\" s=\"2\"><v>99999.99"_s), qPrintable(sheet));
    // Amounts go out as plain numbers (1234.5, not 1234.50), with style 2 supplying the money
    // format, so the sheet can compute with them.
    QVERIFY(sheet.contains(u"<c r=\"B3\" s=\"2\"><v>1234.5</v></c>"_s));
    QVERIFY(sheet.contains(u"<c r=\"B4\" s=\"2\"><v>-20000</v></c>"_s));
    QVERIFY(sheet.contains(u"<t>供货 &lt;A&amp;B&gt; \"甲\"</t>"_s));
    QVERIFY(!sheet.contains(u"小额"_s));
    QVERIFY(!sheet.contains(u"C2"_s)); // an empty remark writes no cell
    // Row 1 is the header and rows 2 to 4 hold the three data rows, so a fifth row would mean the
    // filtered row leaked.
    QVERIFY(!sheet.contains(u"<row r=\"5\""_s));
    const QString styles = QString::fromUtf8(unzip(path, u"xl/styles.xml"_s));
    QVERIFY2(styles.contains(u"formatCode=\"&quot;￥&quot;#,##0.00;&quot;￥&quot;-#,##0.00\""_s), qPrintable(styles));
    // Zipped at the fastest level: bits 1 and 2 of the first entry's flags.
    QFile zip(path);
    QVERIFY(zip.open(QIODevice::ReadOnly));
    const QByteArray head = zip.read(8);
    // PK\x03\x04 is the ZIP local file header signature; byte 6 is the low byte of that header's
    // general-purpose flag word, and masking with 6 keeps bits 1 and 2.
    QCOMPARE(head.left(4), QByteArray("PK\x03\x04"));
    QCOMPARE(uchar(head.at(6)) & 6, 6);
}

void TestListExport::xlsxDatesSheetNameAndHeader()
{
    TestBook book;
    book.addContract({{u"ContName"_s, u"甲"_s}, {u"ContSignDate"_s, u"2014-09-18"_s}});
    book.addContract({{u"ContName"_s, u"乙"_s}, {u"ContSignDate"_s, u"not a date"_s}});
    GridModel model;
    model.setTableName(u"Contract"_s);
    model.setColumns(loadGridColumns(book.db, u"Contract"_s, u"con"_s));
    model.open(book.db, ListQuery{u"SELECT * FROM Contract ORDER BY ContName"_s});
    const int date = model.columnOfField(u"ContSignDate"_s); // declared DATE
    // The third argument names the sheet, which is checked in workbook.xml below.
    const GridExportSource source(model, {{model.columnOfField(u"ContName"_s), 70}, {date, 140}}, u"合同信息"_s);
    const QString path = book.filePath(u"dates.xlsx"_s);
    exportList(source, ExportFormat::Excel, path);

    const QString sheet = QString::fromUtf8(unzip(path, u"xl/worksheets/sheet1.xml"_s));
    // A date is a date cell (2014-09-18 is day 41900) in a date format, so it sorts and filters.
    static const QRegularExpression dateCell(u"<c r=\"B3\" s=\"(\\d+)\"><v>41900</v></c>"_s);
    const QRegularExpressionMatch m = dateCell.match(sheet);
    QVERIFY2(m.hasMatch(), qPrintable(sheet));
    QVERIFY(sheet.contains(u"<t>not a date</t>"_s)); // what is no date stays text
    // A pane split after one row keeps the header row in view.
    QVERIFY2(sheet.contains(u"<pane ySplit=\"1\""_s), qPrintable(sheet));
    // One header row and two contracts over two columns give the filter range A1:B3.
    QVERIFY2(sheet.contains(u"<autoFilter ref=\"A1:B3\"/>"_s), qPrintable(sheet));
    QVERIFY2(sheet.contains(u"<col min=\"2\" max=\"2\" width=\"20"_s), qPrintable(sheet));
    const QString workbook = QString::fromUtf8(unzip(path, u"xl/workbook.xml"_s));
    QVERIFY2(workbook.contains(u"<sheet name=\"合同信息\""_s), qPrintable(workbook));
    const QString styles = QString::fromUtf8(unzip(path, u"xl/styles.xml"_s));
    QVERIFY2(styles.contains(u"formatCode=\"yyyy-mm-dd\""_s), qPrintable(styles));
}

void TestListExport::overwritesAndReportsProgress()
{
    Fixture f;
    const QString path = f.book.filePath(u"again.txt"_s);
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // 100000 bytes far exceed the new export, so any surviving x shows the old file was not
        // truncated.
        old.write(QByteArray(100000, 'x'));
    }
    QList<int> done;
    exportList(*f.source, ExportFormat::Text, path, [&](int d, int total) {
        // The total passed is the three filtered rows, not the four in the book.
        QCOMPARE(total, 3);
        done << d;
    });
    QVERIFY(!done.isEmpty());
    // The last report must count every row as done.
    QCOMPARE(done.last(), 3);
    QVERIFY(!readAll(path).contains('x'));
}

void TestListExport::cannotCreate_data()
{
    QTest::addColumn<int>("format");
    // Format codes 1, 2 and 3 are Excel, HTML and text, matching the extensions in fileName_data.
    QTest::newRow("xlsx") << 1;
    QTest::newRow("html") << 2;
    QTest::newRow("text") << 3;
}

void TestListExport::cannotCreate()
{
    QFETCH(int, format);
    Fixture f;
    // The folders do not exist, so opening the output fails for every format.
    const QString path = f.book.filePath(u"no/such/folder/out.file"_s);
    try {
        exportList(*f.source, ExportFormat(format), path);
        QFAIL("no error raised");
    } catch (const ExportError &e) {
        QCOMPARE(e.message(), u"不能创建导出输出文件"_s);
    }
}

void TestListExport::fileName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("txt to xlsx") << u"/tmp/report.txt"_s << 1 << u"/tmp/report.xlsx"_s;
    QTest::newRow("no extension") << u"/tmp/report"_s << 2 << u"/tmp/report.html"_s;
    // Only the text after the last dot is replaced.
    QTest::newRow("last extension only") << u"/tmp/a.b.c"_s << 3 << u"/tmp/a.b.txt"_s;
    // A dot in a folder name is not an extension, so the suffix is appended instead.
    QTest::newRow("dotted folder") << u"/tmp/x.d/report"_s << 3 << u"/tmp/x.d/report.txt"_s;
    QTest::newRow("same extension") << u"report.html"_s << 2 << u"report.html"_s;
}

void TestListExport::fileName()
{
    QFETCH(QString, chosen);
    QFETCH(int, format);
    QFETCH(QString, expected);
    QCOMPARE(exportFileName(chosen, ExportFormat(format)), expected);
    // This is checked in every row, although it does not depend on the row's data.
    QCOMPARE(exportDialogFilter(ExportFormat::Excel), u"*.xlsx (*.xlsx)"_s);
}

QTEST_GUILESS_MAIN(TestListExport)
#include "tst_listexport.moc"
