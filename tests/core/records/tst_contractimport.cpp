/*
 * Tests ContractImport, which reads a CSV file or an .xlsx workbook, maps its header captions to
 * contract fields and writes the rows into the Contract table of a TestBook database. A test opens
 * the file, calls matchHeader, optionally calls selectSheet or preview, and then calls run with
 * ImportOptions; run returns an ImportSummary holding counts, refusals, an error and a summary
 * text. The Workbook fixture zips each xlsx part by hand with minizip, so each test controls the
 * cell forms, styles, date epoch and markup the reader sees. The helpers importFile, column and
 * contracts wrap the usual open-map-run sequence and query the results. Each test builds its own
 * TestBook, so the database holds only what that test adds.
 */
#include "records/ContractImport.h"
#include "records/ContractStore.h"
#include "records/XlsxTable.h"
#include "support/TestBook.h"
#include "views/GridExportSource.h"
#include "views/GridModel.h"
#include "views/ListExport.h"
#include "views/ViewConfig.h"

#include <QFile>
#include <QStringEncoder>
#include <QtTest>
#include <zip.h>

using namespace Qt::StringLiterals;

namespace {
// A workbook written part by part, so each cell form a writer may use is
// in the fixture as written.
struct Workbook {
    // Raw XML placed between <sheetData> and </sheetData> of sheet1, so callers must write
    // complete, escaped <row> elements.
    QByteArray rows;             // the <row> elements of sheet1
    // Each <si> counts as one shared-string index in order, so a cell's <v>n</v> with t="s" refers
    // to the n-th element appended here, counting from 0.
    QByteArray sharedStrings;    // the <si> elements, or empty for no part
    QByteArray numFmts;          // <numFmt> elements
    // Style index 0 is General. Tests append further <xf> entries, so a cell with s="1" uses the
    // first appended entry.
    QByteArray cellXfs = "<xf numFmtId=\"0\"/>";
    bool date1904 = false;
    // When non-empty, write adds a second <sheet> entry and its relationship; otherwise the
    // workbook has exactly one sheet.
    QByteArray secondSheetRows;  // a second sheet named "第二页" when set
    // sheetMarkup replaces this to test other XML declarations, including an empty one that leaves
    // the sheet with no declaration at all.
    QByteArray sheetProlog = kProlog; // what sheet1 has before its <worksheet>

    // Collects the parts in a list and then zips them in list order. sheet1 is always appended
    // last, which damagedWorkbook relies on to find the sheet's compressed data near the archive's
    // end.
    void write(const QString &path) const
    {
        QList<std::pair<QByteArray, QByteArray>> parts;
        // The first sheet is always named "合同" and bound to rId1, which the relationships below
        // point at worksheets/sheet1.xml relative to xl/.
        QByteArray sheets = "<sheet name=\"合同\" sheetId=\"1\" r:id=\"rId1\"/>";
        QByteArray rels = "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                          "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                          "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                          "relationships/styles\" Target=\"styles.xml\"/>";
        if (!secondSheetRows.isEmpty()) {
            sheets += "<sheet name=\"第二页\" sheetId=\"2\" r:id=\"rId2\"/>";
            // The second sheet's target is an absolute package path, while sheet1's target is
            // relative to xl/, so a workbook with two sheets contains both forms.
            rels += "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    "relationships/worksheet\" Target=\"/xl/worksheets/other.xml\"/>";
            parts.append({"xl/worksheets/other.xml", sheet(secondSheetRows)});
        }
        // An empty sharedStrings field leaves out both the part and its relationship, so
        // inline-string workbooks have no shared-strings part at all.
        if (!sharedStrings.isEmpty()) {
            rels += "<Relationship Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    "relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>";
            parts.append({"xl/sharedStrings.xml",
                          "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
                          "2006/main\">" + sharedStrings + "</sst>"});
        }
        // The date1904 attribute is written only when the flag is set, so the default workbook
        // uses the 1900 epoch.
        parts.append({"xl/workbook.xml",
                      "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
                      "2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                      "<workbookPr" + QByteArray(date1904 ? " date1904=\"1\"" : "") + "/><sheets>" + sheets +
                          "</sheets></workbook>"});
        parts.append({"xl/_rels/workbook.xml.rels",
                      "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                      "relationships\">" + rels + "</Relationships>"});
        // Cells select a style by their s index into cellXfs. numFmts carries only custom format
        // codes, and built-in ids such as 14 need no entry.
        parts.append({"xl/styles.xml", "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/"
                                       "spreadsheetml/2006/main\"><numFmts>" + numFmts +
                                           "</numFmts><cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs>" +
                                           cellXfs + "</cellXfs></styleSheet>"});
        parts.append({"xl/worksheets/sheet1.xml", sheet(rows, sheetProlog)});
        // Append mode 0 creates a new archive. Inside a void helper, a failed QVERIFY or QCOMPARE
        // records the failure and returns from write only, so the calling test continues
        // afterwards.
        zipFile zip = zipOpen64(QFile::encodeName(path).constData(), 0);
        QVERIFY(zip);
        for (const auto &[name, data] : parts) {
            // Each part is deflated at the default level with no file info, so the sizes and
            // ratios the import checks come from this compression alone.
            QCOMPARE(zipOpenNewFileInZip(zip, name.constData(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                         Z_DEFAULT_COMPRESSION),
                     ZIP_OK);
            QCOMPARE(zipWriteInFileInZip(zip, data.constData(), unsigned(data.size())), ZIP_OK);
            QCOMPARE(zipCloseFileInZip(zip), ZIP_OK);
        }
        QCOMPARE(zipClose(zip, nullptr), ZIP_OK);
    }

    static constexpr const char *kProlog = "<?xml version=\"1.0\"?>";
    // Also used on its own by sheetChunkBoundaries to compute byte offsets, so it must produce
    // exactly the bytes that write stores for sheet1 when the default prolog is used.
    static QByteArray sheet(const QByteArray &rows, const QByteArray &prolog = kProlog)
    {
        return prolog + "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                        "main\"><sheetData>" + rows + "</sheetData></worksheet>";
    }
};

// Inserts text without escaping, so callers pass XML that is already escaped, for example
// "甲&amp;方", which is stored as "甲&方".
QByteArray inlineCell(const QByteArray &ref, const QByteArray &text)
{
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// Header and one full row of the required fields, as CSV.
const QByteArray kHeader = "合同编号,合同名称,合同甲方,合同乙方,合同总价,收付类型";

// Writes the bytes as given, with no encoding or line-end conversion, which lets the CSV tests
// control BOMs, encodings and CR LF exactly. The file closes when f leaves scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Counts all contracts in the book. Tests use it to prove that a refused, cancelled or failed
// import left the table unchanged.
int contracts(Db &db) { return db.scalar(u"SELECT count(*) FROM Contract"_s).toInt(); }

// The column name is spliced into the SQL through arg, while the contract number is bound as a
// parameter. exportRoundTrip and others pass numbers with leading zeros such as "0012", which
// binding keeps as text.
QVariant column(Db &db, const QString &number, const QString &column)
{
    return db.scalar(u"SELECT %1 FROM Contract WHERE ContNumber = ?"_s.arg(column), {number});
}

// Opens the file and runs the import with the automatic mapping.
ImportSummary importFile(Db &db, const QString &path, ImportOptions options = {})
{
    // A file that fails to open here ends the whole test run through qFatal, because every caller
    // expects an open table.
    ContractImport import(db);
    QString error;
    if (!import.open(path, &error))
        qFatal("%s", qPrintable(error));
    // Any mapping the caller set in options is overwritten by the automatic one, so callers of
    // importFile only choose the other options.
    options.mapping = import.matchHeader();
    return import.run(options);
}

// Turns each refusal into its display text, so expected messages can be compared as a list and
// printed when a check fails.
QStringList refusalTexts(const ImportSummary &s)
{
    QStringList out;
    for (const ImportRefusal &r : s.refusals)
        out << r.text();
    return out;
}
} // namespace

// Each slot ending in _data supplies the rows that QTest runs through the slot with the same name
// minus that suffix.
class TestContractImport : public QObject {
    Q_OBJECT
private slots:
    void headerMatching_data();
    void headerMatching();
    void dates_data();
    void dates();
    void amounts_data();
    void amounts();
    void workbookCells_data();
    void workbookCells();
    void dateFormats_data();
    void dateFormats();
    void csvForms_data();
    void csvForms();
    void refusedRowWritesNothing();
    void existingNumbers_data();
    void existingNumbers();
    void newRowDefaults();
    void cancelWritesNothing();
    void dryRun();
    void readOnlyBook();
    void exportRoundTrip();
    void sheetChunkBoundaries();
    void sheetMarkup_data();
    void sheetMarkup();
    void damagedWorkbook_data();
    void damagedWorkbook();
    void outsizedFiles_data();
    void outsizedFiles();
    void largeGenuineFiles();
    void groupText_data();
    void groupText();
    void previewAndSheets();
};

// header text -> the field it maps to ("" for none)
void TestContractImport::headerMatching_data()
{
    // One row per caption. An empty expected column means fieldOfCaption must return a negative
    // index.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("column");
    QTest::newRow("caption") << u"合同名称"_s << u"ContName"_s;
    QTest::newRow("blanks around") << u"  合同甲方\t"_s << u"ContAName"_s;
    QTest::newRow("full-width blanks") << u"\u3000合同乙方\u3000"_s << u"ContBName"_s;
    QTest::newRow("alias") << u"合同金额"_s << u"ContTotal"_s;
    QTest::newRow("total") << u"合同总价"_s << u"ContTotal"_s;
    // The test renames ContNumber's display name to "编号(NO)". The next row expects the full-width
    // spelling to match the same field, and the row after it expects the default caption "合同编号" to
    // still match.
    QTest::newRow("renamed caption") << u"编号(NO)"_s << u"ContNumber"_s;
    QTest::newRow("renamed, full-width") << u"编号（ＮＯ）"_s << u"ContNumber"_s;
    QTest::newRow("default of renamed") << u"合同编号"_s << u"ContNumber"_s;
    QTest::newRow("groups") << u"隶属分组"_s << u"ContClassView"_s;
    QTest::newRow("unknown") << u"备注2"_s << QString();
    // ID and RangeEdit must never map, even when a header names the column directly.
    QTest::newRow("ID never") << u"ID"_s << QString();
    QTest::newRow("RangeEdit never") << u"RangeEdit"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestContractImport::headerMatching()
{
    QFETCH(QString, text);
    QFETCH(QString, column);
    TestBook book;
    // The rename is done before ContractImport is built, so the field list built from it carries
    // the new caption that is checked below.
    book.db.exec(u"UPDATE VIEWCFG SET DisplayName = ? WHERE TableName = 'Contract' AND OldFieldName = 'ContNumber'"_s,
                 {u"编号(NO)"_s});
    ContractImport import(book.db);
    const int f = import.fieldOfCaption(text);
    // A negative index means no field, and it is compared as an empty string against the expected
    // column.
    QCOMPARE(f >= 0 ? import.fields().at(f).column : QString(), column);
    if (column == u"ContNumber"_s) {
        QCOMPARE(import.fields().at(f).caption, u"编号(NO)"_s);
        QVERIFY(import.fields().at(f).required);
    }

    // The header row: each field once, the first column that names it.
    const QString path = book.filePath(u"h.csv"_s);
    // In this header, column 0 maps to ContName, and the alias in column 1 maps to ContTotal.
    // Column 2 repeats ContName and column 4 names ContTotal again, so both get -1 because the
    // first column naming a field wins. "Remark" is unknown and also gets -1.
    writeFile(path, "合同名称,合同金额,合同名称,Remark,合同总价\n");
    QString error;
    QVERIFY2(import.open(path, &error), qPrintable(error));
    QCOMPARE(import.header(), (QStringList{u"合同名称"_s, u"合同金额"_s, u"合同名称"_s, u"Remark"_s, u"合同总价"_s}));
    const QList<int> mapping = import.matchHeader();
    QCOMPARE(mapping.size(), 5);
    QCOMPARE(import.fields().at(mapping.at(0)).column, u"ContName"_s);
    QCOMPARE(import.fields().at(mapping.at(1)).column, u"ContTotal"_s);
    QCOMPARE(mapping.at(2), -1);
    QCOMPARE(mapping.at(3), -1);
    QCOMPARE(mapping.at(4), -1);
}

// text in 签订日期 -> the stored day, or a null date for a refused row
void TestContractImport::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("day");
    // Each accepted form yields 2024-03-01. Full-width digits and dashes are folded, and a time
    // part after the date is dropped.
    QTest::newRow("iso") << u"2024-03-01"_s << QDate(2024, 3, 1);
    QTest::newRow("slashes") << u"2024/3/1"_s << QDate(2024, 3, 1);
    QTest::newRow("chinese") << u"2024年3月1日"_s << QDate(2024, 3, 1);
    QTest::newRow("points") << u"2024.3.1"_s << QDate(2024, 3, 1);
    QTest::newRow("compact") << u"20240301"_s << QDate(2024, 3, 1);
    QTest::newRow("with time") << u"2024-03-01 08:30:00"_s << QDate(2024, 3, 1);
    QTest::newRow("full-width digits") << u"２０２４－０３－０１"_s << QDate(2024, 3, 1);
    // 2024 is a leap year, so 29 February is accepted, while the same day in 2023 below is refused
    // as a date that does not exist.
    QTest::newRow("leap day") << u"2024/2/29"_s << QDate(2024, 2, 29);
    QTest::newRow("month 13") << u"2024-13-01"_s << QDate();
    QTest::newRow("no such day") << u"2023-02-29"_s << QDate();
    // The date must use one separator throughout, and it must put the year first. A day-first text
    // such as "01/03/2024" is refused rather than guessed.
    QTest::newRow("mixed separators") << u"2024-03/01"_s << QDate();
    QTest::newRow("day first") << u"01/03/2024"_s << QDate();
    QTest::newRow("words") << u"明天"_s << QDate();
}

void TestContractImport::dates()
{
    QFETCH(QString, text);
    QFETCH(QDate, day);
    TestBook book;
    const QString path = book.filePath(u"d.csv"_s);
    writeFile(path, kHeader + ",签订日期\nHT-1,租赁,甲,乙,100,收款," + text.toUtf8() + "\n");
    const ImportSummary s = importFile(book.db, path);
    if (day.isValid()) {
        QVERIFY2(s.refusals.isEmpty(), qPrintable(refusalTexts(s).join(u'\n')));
        QCOMPARE(column(book.db, u"HT-1"_s, u"ContSignDate"_s).toString(), day.toString(u"yyyy-MM-dd"_s));
    } else {
        // Without skipRefused, a single refused row keeps the whole import from writing, so the
        // contract count stays 0.
        QCOMPARE(refusalTexts(s), QStringList{u"第 2 行“签订日期”：不能识别的日期“%1”"_s.arg(text)});
        QCOMPARE(contracts(book.db), 0);
    }
}

// text in 合同总价 -> the stored amount, or the refusal's reason
void TestContractImport::amounts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("reason");
    QTest::newRow("plain") << u"1234.56"_s << 1234.56 << QString();
    // The value is quoted because its grouping comma would otherwise split the CSV field. The
    // import then strips the grouping commas.
    QTest::newRow("grouped") << u"\"1,234.56\""_s << 1234.56 << QString();
    // The yuan sign and the grouping comma are removed. Trailing zeros do not matter because the
    // stored value is compared as a double, so 1234.50 matches 1234.5.
    QTest::newRow("yuan sign") << u"\"￥1,234.50\""_s << 1234.5 << QString();
    QTest::newRow("negative") << u"-20000"_s << -20000.0 << QString();
    QTest::newRow("full-width") << u"１２３４．５"_s << 1234.5 << QString();
    QTest::newRow("words") << u"一千"_s << 0.0 << u"合同总价不是一个有效的数字：“一千”。请输入数字，例如 1234.56。"_s;
    // An empty amount is reported as a missing required field ("必须填写") rather than as an invalid
    // number.
    QTest::newRow("empty is missing") << QString() << 0.0 << u"必须填写"_s;
}

void TestContractImport::amounts()
{
    QFETCH(QString, text);
    QFETCH(double, amount);
    QFETCH(QString, reason);
    TestBook book;
    const QString path = book.filePath(u"a.csv"_s);
    // The CSV text goes straight into the 合同总价 column of the single data row, row 2.
    writeFile(path, kHeader + "\nHT-1,租赁,甲,乙," + text.toUtf8() + ",收款\n");
    const ImportSummary s = importFile(book.db, path);
    if (reason.isEmpty()) {
        QVERIFY2(s.refusals.isEmpty(), qPrintable(refusalTexts(s).join(u'\n')));
        QCOMPARE(column(book.db, u"HT-1"_s, u"ContTotal"_s).toDouble(), amount);
    } else {
        QCOMPARE(refusalTexts(s), QStringList{u"第 2 行“合同总价”：%1"_s.arg(reason)});
    }
}

// The cell forms of a sheet; shared strings or inline strings.
void TestContractImport::workbookCells_data()
{
    QTest::addColumn<bool>("shared");
    QTest::addColumn<QByteArray>("among"); // amid the shared strings
    QTest::newRow("shared strings") << true << QByteArray();
    QTest::newRow("inline strings") << false << QByteArray();
    // Left to expat, which reads the part again from its start.
    QTest::newRow("shared strings with an instruction") << true << QByteArray("<?veskcont x?>");
}

void TestContractImport::workbookCells()
{
    QFETCH(bool, shared);
    QFETCH(QByteArray, among);
    TestBook book;
    Workbook wb;
    // cellXfs becomes [General, numFmt 14], so G2 below, with s="1", is read through the built-in
    // date format 14.
    wb.cellXfs += "<xf numFmtId=\"14\"/>"; // style 1: a date
    const QStringList header{u"合同编号"_s, u"合同名称"_s, u"合同甲方"_s, u"合同乙方"_s, u"合同总价"_s,
                             u"收付类型"_s, u"签订日期"_s,  u"合同备注"_s};
    QByteArray row1 = "<row r=\"1\">";
    // Header cells A1 to H1. In shared mode, header c adds exactly one <si>, so its index equals
    // its column position c.
    for (int c = 0; c < header.size(); ++c) {
        const QByteArray ref = QByteArray(1, char('A' + c)) + "1";
        if (shared) {
            if (c == 3)
                wb.sharedStrings += among;
            wb.sharedStrings += "<si><t>" + header.at(c).toUtf8() + "</t></si>";
            row1 += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(c) + "</v></c>";
        } else {
            row1 += inlineCell(ref, header.at(c).toUtf8());
        }
    }
    // Rich text runs and a phonetic guide, which is no part of the text.
    wb.sharedStrings += "<si><r><t>供</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">货 合同</t></r>"
                        "<rPh sb=\"0\" eb=\"1\"><t>gong</t></rPh></si>";
    // The rich-text <si> appended above is index 8, after the eight header strings. Its runs join
    // to "供货 合同", the preserved space is kept, and the phonetic run is left out.
    const QByteArray name = shared ? "<c r=\"B2\" t=\"s\"><v>8</v></c>" : inlineCell("B2", "供货 合同");
    // Row 2 holds a plain number used as a contract number, "12345", an escaped entity, a formula
    // cell read through its cached value, a date serial in the date style and a boolean 1 stored
    // as "TRUE". Row 3 holds only an empty cell and is ignored. Row 5 starts with a cell without a
    // reference, which takes column A from its position, and leaves out column G.
    wb.rows = row1 + "</row>"
              "<row r=\"2\"><c r=\"A2\"><v>12345</v></c>" + name +
              inlineCell("C2", "甲&amp;方") +
              "<c r=\"D2\" t=\"str\"><f>X</f><v>乙方</v></c><c r=\"E2\"><v>1234.5</v></c>" +
              inlineCell("F2", "付款") + "<c r=\"G2\" s=\"1\"><v>45352</v></c><c r=\"H2\" t=\"b\"><v>1</v></c></row>"
              // an empty row, then cells without references and one column left out
              "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t></t></is></c></row>"
              "<row r=\"5\"><c t=\"inlineStr\"><is><t>HT-5</t></is></c>" + inlineCell("B5", "五") +
              inlineCell("C5", "甲") + inlineCell("D5", "乙") + "<c r=\"E5\"><v>7</v></c>" + inlineCell("F5", "收款") +
              inlineCell("H5", "无日期") + "</row>"
              // refused, its row number as the sheet has it
              "<row><c r=\"A6\" t=\"inlineStr\"><is><t>HT-6</t></is></c></row>";
    const QString path = book.filePath(u"cells.xlsx"_s);
    wb.write(path);
    ContractImport import(book.db);
    QString error;
    QVERIFY2(import.open(path, &error), qPrintable(error));
    QCOMPARE(import.sheetNames(), QStringList{u"合同"_s});
    QCOMPARE(import.header(), header);
    ImportOptions options;
    options.mapping = import.matchHeader();
    // skipRefused lets rows 2 and 5 be written even though row 6 is refused.
    options.skipRefused = true;
    const ImportSummary s = import.run(options);
    // Row 6 has no r attribute, and its number is taken as 6 from its cell reference A6. Each
    // empty required field is listed separately, in field order.
    QCOMPARE(refusalTexts(s), (QStringList{u"第 6 行“合同名称”：必须填写"_s, u"第 6 行“合同甲方”：必须填写"_s,
                                           u"第 6 行“合同乙方”：必须填写"_s, u"第 6 行“合同总价”：必须填写"_s,
                                           u"第 6 行“收付类型”：必须填写"_s}));
    // Two contracts are added: 12345 from row 2 and HT-5 from row 5. Rows 3 and 6 add nothing.
    QCOMPARE(s.added, 2);
    QVERIFY(s.written);
    QCOMPARE(column(book.db, u"12345"_s, u"ContName"_s).toString(), u"供货 合同"_s);
    QCOMPARE(column(book.db, u"12345"_s, u"ContAName"_s).toString(), u"甲&方"_s);
    QCOMPARE(column(book.db, u"12345"_s, u"ContBName"_s).toString(), u"乙方"_s);
    QCOMPARE(column(book.db, u"12345"_s, u"ContTotal"_s).toDouble(), 1234.5);
    QCOMPARE(column(book.db, u"12345"_s, u"ContType"_s).toString(), u"付款"_s);
    QCOMPARE(column(book.db, u"12345"_s, u"ContSignDate"_s).toString(), u"2024-03-01"_s);
    QCOMPARE(column(book.db, u"12345"_s, u"ContRemark"_s).toString(), u"TRUE"_s);
    QCOMPARE(column(book.db, u"HT-5"_s, u"ContName"_s).toString(), u"五"_s);
    QCOMPARE(column(book.db, u"HT-5"_s, u"ContRemark"_s).toString(), u"无日期"_s);
}

// A number in 签订日期 by its style's number format and the workbook's epoch.
void TestContractImport::dateFormats_data()
{
    // Each row stores the serial 45352.75 in 签订日期 with the given format. An empty expected result
    // means the value is refused as a date.
    QTest::addColumn<int>("numFmtId");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QString>("stored"); // "" refused
    // The 1900-epoch serial 45352 is 2024-03-01. The fraction .75 is a time of day, and only the
    // day is stored.
    QTest::newRow("built-in 14") << 14 << QString() << false << u"2024-03-01"_s;
    QTest::newRow("built-in 22") << 22 << QString() << false << u"2024-03-01"_s;
    QTest::newRow("built-in 47") << 47 << QString() << false << u"2024-03-01"_s;
    // The 1904 epoch counts from a base that is 1462 days later. The same serial therefore lands
    // 1462 days after 2024-03-01, which is 2028-03-02.
    QTest::newRow("1904 epoch") << 14 << QString() << true << u"2028-03-02"_s;
    QTest::newRow("custom ymd") << 164 << u"yyyy\"年\"m\"月\"d\"日\""_s << false << u"2024-03-01"_s;
    // The colour tag and the text section after ";" do not stop this code from counting as a date
    // format, because it still has day, month and year tokens.
    QTest::newRow("custom with colour") << 165 << u"[Red]dd/mm/yy;@"_s << false << u"2024-03-01"_s;
    QTest::newRow("general number") << 0 << QString() << false << QString();
    QTest::newRow("money") << 166 << u"\"￥\"#,##0.00;\"￥\"-#,##0.00"_s << false << QString();
    // A code with only time tokens is not a date format, so the serial is refused rather than
    // stored as 1899 or 1900.
    QTest::newRow("time alone") << 167 << u"hh:mm:ss"_s << false << QString();
    // The letters inside the quoted text include d and y, yet they are literal text and do not
    // make the code a date format.
    QTest::newRow("quoted letters only") << 168 << u"0.00\" days\""_s << false << QString();
}

void TestContractImport::dateFormats()
{
    QFETCH(int, numFmtId);
    QFETCH(QString, code);
    QFETCH(bool, date1904);
    QFETCH(QString, stored);
    // The static classifier must agree with what the import does below: it is a date format
    // exactly when a date is stored.
    QCOMPARE(XlsxTable::isDateFormat(numFmtId, code), !stored.isEmpty());
    TestBook book;
    Workbook wb;
    wb.date1904 = date1904;
    // Only custom ids get a <numFmt> entry. The code is HTML-escaped because it sits in an
    // attribute and may contain quotes.
    if (!code.isEmpty())
        wb.numFmts = "<numFmt numFmtId=\"" + QByteArray::number(numFmtId) + "\" formatCode=\"" +
                     code.toHtmlEscaped().toUtf8() + "\"/>";
    // Appended as style index 1, which G2 selects with s="1".
    wb.cellXfs += "<xf numFmtId=\"" + QByteArray::number(numFmtId) + "\"/>";
    wb.rows = "<row r=\"1\">" + inlineCell("A1", "合同编号") + inlineCell("B1", "合同名称") + inlineCell("C1", "合同甲方") +
              inlineCell("D1", "合同乙方") + inlineCell("E1", "合同总价") + inlineCell("F1", "收付类型") +
              inlineCell("G1", "签订日期") + "</row><row r=\"2\">" + inlineCell("A2", "HT") + inlineCell("B2", "名") +
              inlineCell("C2", "甲") + inlineCell("D2", "乙") + "<c r=\"E2\"><v>1</v></c>" + inlineCell("F2", "收款") +
              "<c r=\"G2\" s=\"1\"><v>45352.75</v></c></row>";
    const QString path = book.filePath(u"f.xlsx"_s);
    wb.write(path);
    const ImportSummary s = importFile(book.db, path);
    if (stored.isEmpty()) {
        // A refused serial is reported in its written form, 45352.75.
        QCOMPARE(refusalTexts(s), QStringList{u"第 2 行“签订日期”：不能识别的日期“45352.75”"_s});
    } else {
        QVERIFY2(s.refusals.isEmpty(), qPrintable(refusalTexts(s).join(u'\n')));
        QCOMPARE(column(book.db, u"HT"_s, u"ContSignDate"_s).toString(), stored);
    }
}

// File bytes -> 合同名称 and 合同备注 of the one contract
void TestContractImport::csvForms_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("remark");
    // The GB18030 row encodes the whole text, so the Chinese header bytes differ from UTF-8 and
    // must be recognised by their encoding.
    QStringEncoder gb("GB18030");
    QTest::newRow("utf-8") << QByteArray(kHeader + ",合同备注\nHT,租赁,甲,乙,1,收款,备注\n") << u"租赁"_s << u"备注"_s;
    QTest::newRow("utf-8 bom, crlf")
        << QByteArray("\xEF\xBB\xBF" + kHeader + ",合同备注\r\nHT,租赁,甲,乙,1,收款,备注\r\n") << u"租赁"_s << u"备注"_s;
    // Semicolons are detected as the separator, so the comma inside "备注,逗号" stays part of the
    // remark.
    QTest::newRow("gb18030, semicolons")
        << QByteArray(gb.encode(u"合同编号;合同名称;合同甲方;合同乙方;合同总价;收付类型;合同备注\n"
                                u"HT;租赁;甲;乙;1;收款;备注,逗号\n"_s))
        << u"租赁"_s << u"备注,逗号"_s;
    // A quoted field may contain the separator: a comma in a tab-separated file and a tab inside
    // quotes both stay in the value. A quoted header caption is unquoted before matching.
    QTest::newRow("tabs, quoted separators")
        << QByteArray("\"合同编号\"\t合同名称\t合同甲方\t合同乙方\t合同总价\t收付类型\t合同备注\n"
                      "HT\t\"租,赁\"\t甲\t乙\t1\t收款\t\"a\tb\"\n")
        << u"租,赁"_s << u"a\tb"_s;
    // Doubled quotes inside a quoted field become one quote. Line breaks inside quotes stay in the
    // value, and a CR LF there is kept as written.
    QTest::newRow("quoted line breaks and quotes")
        << QByteArray(kHeader + ",合同备注\nHT,\"说\"\"好\"\"的\",甲,乙,1,收款,\"第一行\n第二行\r\n第三行\"\n")
        << u"说\"好\"的"_s << u"第一行\n第二行\r\n第三行"_s;
    // What Excel saves as Unicode text: UTF-16 with its byte order mark.
    QTest::newRow("utf-16le bom, tabs")
        << QByteArray("\xFF\xFE" + QStringEncoder(QStringConverter::Utf16LE)
                                         .encode(u"合同编号\t合同名称\t合同甲方\t合同乙方\t合同总价\t收付类型\t合同备注\r\n"
                                                 u"HT\t租赁\t甲\t乙\t1\t收款\t\"a,b\"\r\n"_s))
        << u"租赁"_s << u"a,b"_s;
    // The remark is a character outside the BMP, so UTF-16BE must decode it from a surrogate pair.
    QTest::newRow("utf-16be bom")
        << QByteArray("\xFE\xFF" + QStringEncoder(QStringConverter::Utf16BE)
                                         .encode(QString::fromUtf8(kHeader + ",合同备注\nHT,租赁,甲,乙,1,收款,𝄞\n")))
        << u"租赁"_s << u"𝄞"_s;
    // The last record ends at end of file, with no line break, and must still be read.
    QTest::newRow("no final line break") << QByteArray(kHeader + ",合同备注\nHT,租赁,甲,乙,1,收款,x") << u"租赁"_s
                                         << u"x"_s;
}

void TestContractImport::csvForms()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, remark);
    TestBook book;
    const QString path = book.filePath(u"list.csv"_s);
    writeFile(path, bytes);
    ContractImport import(book.db);
    QString error;
    QVERIFY2(import.open(path, &error), qPrintable(error));
    // A CSV file has one sheet, named after the file.
    QCOMPARE(import.sheetNames(), QStringList{u"list.csv"_s});
    ImportOptions options;
    options.mapping = import.matchHeader();
    const ImportSummary s = import.run(options);
    QVERIFY2(s.refusals.isEmpty(), qPrintable(refusalTexts(s).join(u'\n')));
    QCOMPARE(column(book.db, u"HT"_s, u"ContName"_s).toString(), name);
    QCOMPARE(column(book.db, u"HT"_s, u"ContRemark"_s).toString(), remark);
}

void TestContractImport::refusedRowWritesNothing()
{
    TestBook book;
    const QString path = book.filePath(u"r.csv"_s);
    // The row for HT-2, file row 3, has an empty 乙方 and month 13. The blank line is ignored. HT-3
    // has an empty sign date, which is allowed.
    writeFile(path, kHeader + ",签订日期\n"
                              "HT-1,一,甲,乙,1,收款,2024-01-01\n"
                              "HT-2,二,甲,,1,收款,2024-13-01\n"
                              "\n"
                              "HT-3,三,甲,乙,1,收款,\n");
    ImportSummary s = importFile(book.db, path);
    // Without skipRefused, one refused row stops the whole import, yet the summary still counts
    // the 2 rows that could be added.
    QVERIFY(!s.written);
    QCOMPARE(s.refusedRows, 1);
    // Both problems of row 3 are reported, with the date refusal listed before the missing 乙方.
    QCOMPARE(refusalTexts(s), (QStringList{u"第 3 行“签订日期”：不能识别的日期“2024-13-01”"_s,
                                           u"第 3 行“合同乙方”：必须填写"_s}));
    QCOMPARE(s.text(), u"有 1 行不能导入，没有写入任何合同。其余的行可新增 2 个合同，更新 0 个，跳过 0 个已有合同。"_s);
    QCOMPARE(contracts(book.db), 0);

    ImportOptions skip;
    skip.skipRefused = true;
    // The same file run again with skipRefused writes HT-1 and HT-3 and reports row 3 as refused.
    s = importFile(book.db, path, skip);
    QVERIFY(s.written);
    QCOMPARE(s.text(), u"新增 2 个合同，更新 0 个，跳过 0 个已有合同，拒绝 1 行。"_s);
    QCOMPARE(contracts(book.db), 2);
    QVERIFY(column(book.db, u"HT-3"_s, u"ID"_s).isValid());
}

// existing choice -> counts, names of HT-1 in the book afterwards
void TestContractImport::existingNumbers_data()
{
    QTest::addColumn<int>("existing");
    QTest::addColumn<QList<int>>("counts"); // added, updated, skipped, refused
    QTest::addColumn<QStringList>("names");
    // The book holds HT-1 and two contracts numbered TWICE. With Skip, only HT-9 is added; both
    // HT-1 rows and the TWICE row are skipped, and HT-1 keeps its old name.
    QTest::newRow("skip") << int(ExistingNumber::Skip) << QList<int>{1, 0, 3, 0} << QStringList{u"旧"_s};
    // With Update, HT-9 is added and HT-1 is updated twice, so the last row wins and leaves 改二.
    // TWICE matches two contracts and is refused.
    QTest::newRow("update") << int(ExistingNumber::Update) << QList<int>{1, 2, 0, 1}
                            << QStringList{u"改二"_s};
    // With Add, every row becomes a new contract, so HT-1 ends with three contracts, listed by
    // name.
    QTest::newRow("add") << int(ExistingNumber::Add) << QList<int>{4, 0, 0, 0}
                         << QStringList{u"改一"_s, u"改二"_s, u"旧"_s};
}

void TestContractImport::existingNumbers()
{
    QFETCH(int, existing);
    QFETCH(QList<int>, counts);
    QFETCH(QStringList, names);
    TestBook book;
    book.addContract({{u"ContNumber"_s, u"HT-1"_s}, {u"ContName"_s, u"旧"_s}, {u"ContAName"_s, u"甲"_s},
                      {u"ContBName"_s, u"乙"_s}, {u"ContTotal"_s, 5.0}, {u"ContType"_s, u"收款"_s},
                      {u"ContRemark"_s, u"留着"_s}});
    // Two contracts with the same number, which makes an update by number ambiguous.
    book.addContract({{u"ContNumber"_s, u"TWICE"_s}, {u"ContName"_s, u"甲"_s}});
    book.addContract({{u"ContNumber"_s, u"TWICE"_s}, {u"ContName"_s, u"乙"_s}});
    const QString path = book.filePath(u"e.csv"_s);
    // The blanks around " HT-1 " are trimmed, so the first row matches the existing HT-1 as well.
    writeFile(path, kHeader + "\n"
                              " HT-1 ,改一,甲,乙,10,收款\n"
                              "HT-1,改二,甲,乙,20,收款\n"
                              "TWICE,三,甲,乙,1,收款\n"
                              "HT-9,九,甲,乙,1,收款\n");
    ImportOptions options;
    options.existing = ExistingNumber(existing);
    options.skipRefused = true;
    // A dry run counts what the import then does.
    options.dryRun = true;
    // The dry run must leave the book unchanged; otherwise the real run that follows would see
    // different numbers and report different counts.
    const ImportSummary checked = importFile(book.db, path, options);
    QCOMPARE((QList<int>{checked.added, checked.updated, checked.skippedExisting, checked.refusedRows}), counts);
    options.dryRun = false;
    const ImportSummary s = importFile(book.db, path, options);
    QCOMPARE((QList<int>{s.added, s.updated, s.skippedExisting, s.refusedRows}), counts);
    QStringList stored;
    // Sorted by name so the list compares in a fixed order, whatever order the rows were inserted
    // in.
    Stmt st(book.db, u"SELECT ContName FROM Contract WHERE ContNumber = 'HT-1' ORDER BY ContName"_s);
    while (st.step())
        stored << st.text(0);
    QCOMPARE(stored, names);
    // An update writes only the columns present in the file, so ContRemark keeps its old value
    // while ContTotal takes the last row's 20.
    if (options.existing == ExistingNumber::Update) {
        // Only the columns of the file change.
        QCOMPARE(column(book.db, u"HT-1"_s, u"ContRemark"_s).toString(), u"留着"_s);
        QCOMPARE(column(book.db, u"HT-1"_s, u"ContTotal"_s).toDouble(), 20.0);
        QCOMPARE(refusalTexts(s),
                 QStringList{u"第 4 行“合同编号”：合同数据库中有 2 个合同的编号是“TWICE”，不知道更新哪一个"_s});
    }
}

// Empty cells of a new row get what the form gives a new contract.
void TestContractImport::newRowDefaults()
{
    TestBook book;
    const QString path = book.filePath(u"n.csv"_s);
    // The default fields appear as columns but are left empty, so the expected values come from
    // new-contract defaults and not from the file.
    writeFile(path, kHeader + ",操作员,登记日期,截止日期,执行情况,质保金额\nHT,名,甲,乙,1,收款,,,,,\n");
    QVERIFY(importFile(book.db, path).written);
    const std::optional<ContractRecord> r =
        ContractStore(book.db).load(column(book.db, u"HT"_s, u"ID"_s).toString());
    QVERIFY(r);
    QCOMPARE(r->operatorName, u"admin"_s);
    QCOMPARE(r->regDate, QDate::currentDate());
    // A new contract's end date defaults to 30 days after today.
    QCOMPARE(r->end, QDate::currentDate().addDays(30));
    QCOMPARE(r->state, u"未开始"_s);
    QCOMPARE(r->gMoney, std::optional<double>(0.0));
    QCOMPARE(column(book.db, u"HT"_s, u"RangeEdit"_s).toInt(), 0);
    // The import generates a new ID for the contract, 36 characters long.
    QCOMPARE(column(book.db, u"HT"_s, u"ID"_s).toString().size(), 36);
}

void TestContractImport::cancelWritesNothing()
{
    TestBook book;
    const QString path = book.filePath(u"c.csv"_s);
    QByteArray rows = kHeader + ",隶属分组\n";
    // 600 rows, each naming a group path the book does not have, so a run that was not rolled back
    // would leave ClassView rows behind.
    for (int i = 0; i < 600; ++i)
        rows += "HT-" + QByteArray::number(i) + ",名,甲,乙,1,收款,新组/子组\n";
    writeFile(path, rows);
    ContractImport import(book.db);
    QString error;
    QVERIFY(import.open(path, &error));
    ImportOptions options;
    options.mapping = import.matchHeader();
    qint64 lastDone = -1;
    int calls = 0;
    // The progress callback returns true on its first call and false on its second (++calls < 2
    // goes 1 < 2, then 2 < 2), so the import is cancelled at its second report.
    const ImportSummary s = import.run(options, [&](qint64 done, qint64 total) {
        // QVERIFY returns with no value, which a callback returning bool cannot do, so the check
        // runs in a void lambda. Each report must move forward and never pass the total.
        [&] { QVERIFY(done > lastDone && done <= total); }();
        lastDone = done;
        return ++calls < 2;
    });
    QVERIFY(s.cancelled);
    QVERIFY(!s.written);
    QCOMPARE(s.text(), u"导入已取消，没有写入任何合同。"_s);
    QCOMPARE(contracts(book.db), 0);
    // The groups created during the cancelled run are rolled back with the contracts.
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM ClassView"_s).toInt(), 0);
}

void TestContractImport::dryRun()
{
    TestBook book;
    book.addContract({{u"ContNumber"_s, u"HT-1"_s}, {u"ContName"_s, u"旧"_s}});
    const QString path = book.filePath(u"d.csv"_s);
    // HT-1 exists, so it is skipped. The first HT-2 row would be added along with its two-level
    // group path. The second HT-2 row counts as existing because of the first, so the skipped
    // count is 2.
    writeFile(path, kHeader + ",隶属分组\nHT-1,一,甲,乙,1,收款,\nHT-2,二,甲,乙,1,收款,华东/上海\nHT-2,二,甲,乙,1,收款,\n");
    ImportOptions options;
    options.dryRun = true;
    const ImportSummary s = importFile(book.db, path, options);
    QVERIFY(!s.written);
    QCOMPARE(s.text(), u"试导入，合同数据库没有改动：新增 1 个合同，更新 0 个，跳过 2 个已有合同，拒绝 0 行。新建 2 个分组。"_s);
    QCOMPARE(contracts(book.db), 1);
    // The dry run counts 2 groups it would create but writes none.
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM ClassView"_s).toInt(), 0);
}

void TestContractImport::readOnlyBook()
{
    TestBook book;
    const QString path = book.filePath(u"ro.csv"_s);
    writeFile(path, kHeader + "\nHT,一,甲,乙,1,收款\nHT-2,二,甲,乙,x,收款\n");
    // A second connection opens the same book file read-only.
    Db ro;
    ro.open(book.path, Db::Mode::ReadOnly);
    ImportOptions options;
    options.dryRun = true;
    // A dry run works on a read-only book. The "x" total refuses HT-2, leaving 1 row to add.
    const ImportSummary s = importFile(ro, path, options);
    QCOMPARE(s.added, 1);
    QCOMPARE(s.refusedRows, 1);
    options.dryRun = false;
    // A real run on the read-only book must throw DbError with this message, so reaching QFAIL
    // means the write was not blocked.
    try {
        importFile(ro, path, options);
        QFAIL("a read-only book took the import");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), u"合同数据库是只读的，不能导入合同。"_s);
    }
    QCOMPARE(contracts(book.db), 0);
}

// A list exported with 导出成Excel comes back as the same contracts.
void TestContractImport::exportRoundTrip()
{
    TestBook book;
    // Groups: 1 华东 at the root, 2 上海 under 1, and 3 华北 at the root.
    book.db.exec(u"INSERT INTO ClassView(ID,PID,ClassSort,Caption,RangeRefer) VALUES(1,0,1,'华东',0),(2,1,2,'上海',0),"
                 "(3,0,3,'华北',0)"_s);
    ContractStore store(book.db);
    ContractRecord a;
    a.id = u"A"_s;
    a.number = u"HT-001"_s;
    // The values are chosen to survive the round trip in awkward forms: quotes in the name, a line
    // break in the remark, cents in the total, a leap day as the start date and, below, a number
    // with leading zeros and a negative total.
    a.name = u"供货 \"甲\""_s;
    a.aName = u"甲方"_s;
    a.bName = u"乙方"_s;
    a.type = u"收款"_s;
    a.state = u"执行中"_s;
    a.remark = u"第一行\n第二行"_s;
    a.operatorName = u"admin"_s;
    a.total = 1234567.89;
    a.gMoney = 100.5;
    a.signDate = QDate(2014, 9, 18);
    a.begin = QDate(2024, 2, 29);
    a.end = QDate(2025, 1, 1);
    a.regDate = QDate(2014, 9, 17);
    a.groupText = u"上海/华北"_s;
    // A is linked to groups 2 and 3, and B to no group.
    store.insert(a, {2, 3});
    ContractRecord b = a;
    b.id = u"B"_s;
    b.number = u"0012"_s;
    b.total = -20000.0;
    b.gMoney = 0.0;
    b.groupText = QString();
    store.insert(b);

    GridModel model;
    model.setTableName(u"Contract"_s);
    model.setColumns(loadGridColumns(book.db, u"Contract"_s, u"con"_s));
    model.open(book.db, ListQuery{u"SELECT * FROM Contract ORDER BY ContNumber"_s});
    QList<GridExportSource::Column> columns;
    for (const QString &field : {u"ContNumber"_s, u"ContName"_s, u"ContAName"_s, u"ContBName"_s, u"ContType"_s,
                                 u"ContState"_s, u"ContRemark"_s, u"ContOperator"_s, u"ContTotal"_s, u"ContGMoney"_s,
                                 u"ContSignDate"_s, u"ContBegin"_s, u"ContEnd"_s, u"ContRegDate"_s, u"ContClassView"_s})
        columns.append({model.columnOfField(field), 80});
    const QString path = book.filePath(u"list.xlsx"_s);
    // Exports the grid's rows to an .xlsx file in the order ContNumber sorts, as the list view
    // would.
    exportList(GridExportSource(model, columns, u"合同信息"_s), ExportFormat::Excel, path);
    model.close();

    // The contracts and their group links are deleted, but the ClassView groups are kept, so the
    // import must find them again and create none.
    book.db.exec(u"DELETE FROM ClassRecord"_s);
    book.db.exec(u"DELETE FROM Contract"_s);
    const ImportSummary s = importFile(book.db, path);
    QVERIFY2(s.refusals.isEmpty(), qPrintable(refusalTexts(s).join(u'\n')));
    QCOMPARE(s.added, 2);
    QCOMPARE(s.groupsCreated, 0);
    for (const ContractRecord &original : {a, b}) {
        const QString id = column(book.db, original.number, u"ID"_s).toString();
        std::optional<ContractRecord> back = store.load(id);
        QVERIFY(back);
        // The import gives each contract a new ID, so the original ID is copied in before the
        // whole record is compared.
        back->id = original.id;
        QCOMPARE(*back, original);
        // A's groups come back as 2 and 3, and B's as none.
        QCOMPARE(store.linkedGroups(id), original.id == u"A"_s ? (QList<int>{2, 3}) : QList<int>());
    }
}

// A sheet is parsed in chunks of 64 KiB as it is inflated: a character, an
// entity or a CDATA section cut by a chunk's end still reads whole.
void TestContractImport::sheetChunkBoundaries()
{
    // 64 KiB, the same size as the chunks in which the sheet is parsed.
    constexpr int kChunk = 1 << 16;
    struct Case {
        QByteArray written; // the name cell's text as in the XML
        QByteArray cutAfter; // the chunk ends right after this part of it
        QString name;
    };
    // Each case cuts the name cell's text at a chunk end: inside a multi-byte UTF-8 character,
    // inside a 4-byte character, inside an entity, inside a CDATA opener and inside a numeric
    // character reference.
    const QList<Case> cases{
        {"中文名称", "中\xe6", u"中文名称"_s},
        {"谱\xf0\x9d\x84\x9e曲", "谱\xf0\x9d", u"谱\U0001D11E曲"_s},
        {"A&amp;B", "A&am", u"A&B"_s},
        {"<![CDATA[甲<乙]]>", "<![CD", u"甲<乙"_s},
        {"&#x4E2D;心", "&#x4", u"中心"_s},
    };
    TestBook book;
    // The number of bytes sheet() writes before the rows, which is where wb.rows starts within the
    // sheet part.
    const qsizetype before = Workbook::sheet({}).indexOf("</sheetData>");
    Workbook wb;
    wb.rows = "<row r=\"1\">";
    for (const char *caption : {"合同编号", "合同名称", "合同甲方", "合同乙方", "合同总价", "收付类型"})
        wb.rows += "<c t=\"inlineStr\"><is><t>" + QByteArray(caption) + "</t></is></c>";
    wb.rows += "</row>";
    for (int i = 0; i < cases.size(); ++i) {
        const QByteArray r = QByteArray::number(i + 2);
        const QByteArray row = "<row r=\"" + r + "\">" + inlineCell("A" + r, "HT-" + r) +
                               "<c r=\"B" + r + "\" t=\"inlineStr\"><is><t>" + cases.at(i).written + "</t></is></c>" +
                               inlineCell("C" + r, "甲") + inlineCell("D" + r, "乙") + "<c r=\"E" + r + "\"><v>5</v></c>" +
                               inlineCell("F" + r, "付款") + "</row>";
        // The offset of the cut within this row: where the written text starts, plus the length of
        // the part before the cut.
        const qsizetype cut = row.indexOf(cases.at(i).written) + cases.at(i).cutAfter.size();
        // A comment fills the sheet up to where the cut falls on a chunk's end.
        const qsizetype fill = qsizetype(i + 1) * kChunk - (before + wb.rows.size() + cut);
        // "<!--" and "-->" take 7 bytes themselves, so a smaller gap cannot be filled with a
        // comment.
        QVERIFY(fill >= 7);
        wb.rows += "<!--" + QByteArray(fill - 7, 'x') + "-->" + row;
    }
    const QByteArray sheet = Workbook::sheet(wb.rows);
    // Checks that the built sheet really ends each chunk right after the intended bytes, so a
    // passing import proves the boundary handling and not just a fixture that missed.
    for (int i = 0; i < cases.size(); ++i) {
        const QByteArray &part = cases.at(i).cutAfter;
        QCOMPARE(sheet.mid(qsizetype(i + 1) * kChunk - part.size(), part.size()), part);
    }
    const QString path = book.filePath(u"chunks.xlsx"_s);
    wb.write(path);
    const ImportSummary s = importFile(book.db, path);
    QVERIFY2(s.refusals.isEmpty(), qPrintable(refusalTexts(s).join(u'\n')));
    // One contract per case, numbered HT-2 upward, each name read back whole.
    QCOMPARE(s.added, cases.size());
    for (int i = 0; i < cases.size(); ++i)
        QCOMPARE(column(book.db, u"HT-%1"_s.arg(i + 2), u"ContName"_s).toString(), cases.at(i).name);
}

// The sheet's own scanner reads what it knows and leaves the rest of XML
// to expat, which then reads the sheet again from its start: each row is
// taken in once, as expat reads it, wherever the scanner gave up.
void TestContractImport::sheetMarkup_data()
{
    QTest::addColumn<QByteArray>("prolog");  // before <worksheet>
    QTest::addColumn<QByteArray>("between"); // between the rows, far into the sheet
    QTest::addColumn<QByteArray>("cell");    // the last row's name cell
    QTest::addColumn<QString>("name");
    // Each row places an odd form in the last row's name cell, in the prolog, or between rows past
    // the first chunks.
    const QByteArray plain = "<?xml version=\"1.0\"?>";
    const QByteArray inlineName = "<c r=\"B3000\" t=\"inlineStr\"><is><t>名称</t></is></c>";
    QTest::newRow("plain") << plain << QByteArray() << inlineName << u"名称"_s;
    QTest::newRow("full declaration, single quotes")
        << QByteArray("<?xml version='1.0' encoding='utf-8' standalone='yes'?>\n") << QByteArray() << inlineName
        << u"名称"_s;
    QTest::newRow("no declaration") << QByteArray() << QByteArray() << inlineName << u"名称"_s;
    // Tabs, spaces, line breaks and single quotes inside tags must be read like the plain form.
    QTest::newRow("blanks in tags") << plain << QByteArray()
                                    << QByteArray("<c\tr = \"B3000\"\n t='inlineStr' ><is ><t>名称</t ></is></c\n>")
                                    << u"名称"_s;
    // Character references inside the t attribute must resolve to "inlineStr".
    QTest::newRow("references in an attribute")
        << plain << QByteArray() << QByteArray("<c r=\"B3000\" t=\"inline&#x53;t&#114;\"><is><t>名称</t></is></c>")
        << u"名称"_s;
    QTest::newRow("references in text")
        << plain << QByteArray()
        << QByteArray("<c r=\"B3000\" t=\"inlineStr\"><is><t>&#20013;&#x6587;&lt;&gt;&quot;&apos;</t></is></c>")
        << u"中文<>\"'"_s;
    QTest::newRow("characters of 1 to 4 bytes")
        << plain << QByteArray()
        << QByteArray("<c r=\"B3000\" t=\"inlineStr\"><is><t>a\xc3\xa9\xe4\xb8\xad\xf0\x9d\x84\x9e</t></is></c>")
        << u"a\u00e9\u4e2d\U0001D11E"_s;
    // A number cell in a text field: its plain form.
    for (const auto &[written, shown] : {std::pair{"007", "7"}, {"0", "0"}, {"45352", "45352"}, {"-12", "-12"},
                                        {"1e3", "1000"}, {"12.50", "12.5"}, {"123456789012345", "123456789012345"},
                                        {"1234567890123456", "1.23456789012346e+15"}})
        QTest::addRow("number %s", written) << plain << QByteArray()
                                            << "<c r=\"B3000\"><v>" + QByteArray(written) + "</v></c>"
                                            << QString::fromLatin1(shown);
    // The prefix is declared on the cell itself, so names are matched by namespace rather than by
    // literal tag text.
    QTest::newRow("prefixed names") << plain << QByteArray()
                                    << QByteArray("<x:c r=\"B3000\" t=\"inlineStr\" xmlns:x=\"http://schemas."
                                                  "openxmlformats.org/spreadsheetml/2006/main\"><x:is><x:t>名称"
                                                  "</x:t></x:is></x:c>")
                                    << u"名称"_s;
    QTest::newRow("comment between rows") << plain << QByteArray("<!-- 甲 - 乙 -->") << inlineName << u"名称"_s;
    // Left to expat:
    QTest::newRow("processing instruction between rows") << plain << QByteArray("<?veskcont x?>") << inlineName
                                                         << u"名称"_s;
    // XML turns CR LF in text into LF, so the stored name holds a single line break.
    QTest::newRow("line end CR LF in text")
        << plain << QByteArray() << QByteArray("<c r=\"B3000\" t=\"inlineStr\"><is><t>名\r\n称</t></is></c>")
        << u"名\n称"_s;
    // The entity is declared in the DOCTYPE's internal subset, so only a full XML parser can
    // expand it.
    QTest::newRow("entity of a DOCTYPE")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY co \"公司\">]>") << QByteArray()
        << QByteArray("<c r=\"B3000\" t=\"inlineStr\"><is><t>&co;名称</t></is></c>") << u"公司名称"_s;
    QTest::newRow("declaration in capitals") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>")
                                             << QByteArray() << inlineName << u"名称"_s;
    QTest::newRow("standalone without encoding") << QByteArray("<?xml version=\"1.0\" standalone=\"yes\" ?>")
                                                 << QByteArray() << inlineName << u"名称"_s;
}

// A sheet of 3000 rows whose prolog, inter-row markup and last name cell come from the data row.
void TestContractImport::sheetMarkup()
{
    QFETCH(QByteArray, prolog);
    QFETCH(QByteArray, between);
    QFETCH(QByteArray, cell);
    QFETCH(QString, name);
    TestBook book;
    Workbook wb;
    wb.sheetProlog = prolog;
    wb.rows = "<row r=\"1\">";
    for (const char *caption : {"合同编号", "合同名称", "合同甲方", "合同乙方", "合同总价", "收付类型"})
        wb.rows += "<c t=\"inlineStr\"><is><t>" + QByteArray(caption) + "</t></is></c>";
    wb.rows += "</row>";
    const auto row = [](int number, const QByteArray &nameCell) {
        const QByteArray r = QByteArray::number(number);
        return "<row r=\"" + r + "\">" + inlineCell("A" + r, "HT-" + r) + nameCell + inlineCell("C" + r, "甲") +
               inlineCell("D" + r, "乙") + "<c r=\"E" + r + "\"><v>5</v></c>" + inlineCell("F" + r, "付款") + "</row>";
    };
    // Rows of several chunks, so some are handed out before the scanner meets `between`.
    constexpr int kRows = 2999;
    for (int i = 2; i <= kRows; ++i) {
        wb.rows += row(i, inlineCell("B" + QByteArray::number(i), "名"));
        if (i == kRows - 10)
            wb.rows += between;
    }
    // `between` must sit beyond three chunks, so rows were already handed out before the scanner
    // meets it.
    QVERIFY(between.isEmpty() || wb.rows.indexOf(between) > 3 * (1 << 16));
    wb.rows += row(kRows + 1, cell);
    const QString path = book.filePath(u"markup.xlsx"_s);
    wb.write(path);
    const ImportSummary s = importFile(book.db, path);
    QVERIFY2(s.error.isEmpty() && s.refusals.isEmpty(), qPrintable(s.text()));
    QCOMPARE(s.added, kRows);
    // Every number is distinct, so a row taken twice after expat re-reads the sheet would make the
    // distinct count differ from the number added.
    QCOMPARE(book.db.scalar(u"SELECT count(DISTINCT ContNumber) FROM Contract"_s).toInt(), kRows);
    QCOMPARE(column(book.db, u"HT-%1"_s.arg(kRows), u"ContName"_s).toString(), u"名"_s);
    // Row 3000's name cell decides the expected name, whichever reader took the row.
    QCOMPARE(column(book.db, u"HT-%1"_s.arg(kRows + 1), u"ContName"_s).toString(), name);
}

void TestContractImport::damagedWorkbook_data()
{
    QTest::addColumn<QByteArray>("damage"); // how the good workbook is spoilt
    QTest::addColumn<QString>("detail");
    // Whole-file damage is reported with one message for a file that is not a zip and for one cut
    // short.
    QTest::newRow("no zip") << QByteArray("text") << u"文件不是 .xlsx 工作簿，或者已经损坏。"_s;
    QTest::newRow("cut short") << QByteArray("cut") << u"文件不是 .xlsx 工作簿，或者已经损坏。"_s;
    QTest::newRow("bytes changed") << QByteArray("flip") << u"xl/worksheets/sheet1.xml 的压缩数据已损坏。"_s;
    QTest::newRow("no workbook part") << QByteArray("rename") << u"文件中没有 xl/workbook.xml。"_s;
    QTest::newRow("bad XML late in the sheet")
        << QByteArray("xml") << u"xl/worksheets/sheet1.xml 第 2 行不是正确的 XML（mismatched tag）。"_s;
    QTest::newRow("bad UTF-8 late in the sheet")
        << QByteArray("utf8") << u"xl/worksheets/sheet1.xml 第 2 行不是正确的 XML（not well-formed (invalid token)）。"_s;

}

void TestContractImport::damagedWorkbook()
{
    QFETCH(QByteArray, damage);
    QFETCH(QString, detail);
    TestBook book;
    Workbook wb;
    // The sheet has one header column and 2998 number rows, so it is large and any damage added
    // below lies far into it.
    wb.rows = "<row r=\"1\">" + inlineCell("A1", "合同编号") + "</row>";
    for (int i = 2; i < 3000; ++i)
        wb.rows += "<row r=\"" + QByteArray::number(i) + "\">" + inlineCell("A" + QByteArray::number(i), QByteArray::number(i * 7919)) + "</row>";
    if (damage == "xml")
        wb.rows += "\n<row r=\"3000\"><c></row>";
    if (damage == "utf8")
        wb.rows += "\n<row r=\"3000\">" + inlineCell("A3000", "\xe4\xb8") + "</row>";

    const QString path = book.filePath(u"bad.xlsx"_s);
    wb.write(path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // The whole file is replaced by CSV text while keeping the .xlsx name.
    if (damage == "text") {
        bytes = "合同编号,合同名称\n";
    } else if (damage == "cut") {
        bytes.truncate(bytes.size() / 2);
    } else if (damage == "flip") {
        // Inside the sheet's compressed data, the last part of the archive.
        const qsizetype at = bytes.indexOf("xl/worksheets/sheet1.xml") + 1000;
        for (qsizetype i = at; i < at + 40; ++i)
            bytes[i] = char(bytes.at(i) ^ 0x5A);
    } else if (damage == "rename") {
        // Every occurrence of the name is changed, in both the local header and the central
        // directory, so the archive still opens but has no workbook part.
        bytes.replace("xl/workbook.xml", "xl/workbook.xmx");
    }
    // The file is truncated and then rewritten from the start, so shorter damaged bytes leave
    // nothing of the old file behind.
    f.resize(0);
    f.seek(0);
    f.write(bytes);
    f.close();
    ContractImport import(book.db);
    QString error;
    const bool opened = import.open(path, &error);
    // Some damage only shows while the sheet is read, after open succeeded. In that case the run's
    // error must match, and the summary text must report the failed read.
    if (opened) {
        ImportOptions options;
        options.mapping = import.matchHeader();
        const ImportSummary s = import.run(options);
        QVERIFY(!s.written);
        error = s.error;
        QVERIFY(s.text().startsWith(u"合同没有导入。不能读取工作簿"_s));
    }
    QCOMPARE(error, u"不能读取工作簿“%1”：%2"_s.arg(path, detail));
    QCOMPARE(contracts(book.db), 0);
}

namespace {
// The header row of the required fields, inline, and row 2 of a contract
// whose name is `name`, then `more` after it.
QByteArray requiredRows(const QByteArray &name, const QByteArray &more = {})
{
    QByteArray rows = "<row r=\"1\">";
    for (const char *caption : {"合同编号", "合同名称", "合同甲方", "合同乙方", "合同总价", "收付类型", "说明"})
        rows += "<c t=\"inlineStr\"><is><t>" + QByteArray(caption) + "</t></is></c>";
    return rows + "</row><row r=\"2\">" + inlineCell("A2", "HT") + name + inlineCell("C2", "甲") +
           inlineCell("D2", "乙") + "<c r=\"E2\"><v>5</v></c>" + inlineCell("F2", "付款") + more + "</row>";
}

// The expected message when a part inflates past its cap. The message itself states the cap: 100
// times the compressed data, at least 16 MB and at most 1 GB.
const QString kBomb = u"解压后超过了允许的大小（压缩数据的 100 倍，至少 16 MB，至多 1 GB），文件可能是恶意构造的。"_s;
} // namespace

// A file built to take the memory of the whole: refused with its reason as
// soon as a part inflates past its cap or a cell past what a cell holds.
void TestContractImport::outsizedFiles_data()
{
    // A kind from this list picks how outsizedFiles builds the file. The expected error has the
    // path substituted for %1.
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QString>("error"); // %1: the file
    QTest::newRow("shared strings bomb") << QByteArray("strings bomb")
                                         << u"不能读取工作簿“%1”：xl/sharedStrings.xml "_s + kBomb;
    QTest::newRow("sheet bomb") << QByteArray("sheet bomb") << u"不能读取工作簿“%1”：xl/worksheets/sheet1.xml "_s + kBomb;
    // The second <si> is the one too long, so the message numbers it as the 2nd text.
    QTest::newRow("long shared string")
        << QByteArray("long string")
        << u"不能读取工作簿“%1”：xl/sharedStrings.xml 中的第 2 个文本超过 32767 个字符（Excel 单元格的上限）。"_s;
    QTest::newRow("long cell") << QByteArray("long cell")
                               << u"不能读取工作簿“%1”：工作表“合同”的单元格 B2 超过 32767 个字符（Excel 单元格的上限）。"_s;
    QTest::newRow("long CSV field") << QByteArray("long field")
                                    << u"不能读取文件“%1”：第 2 行有一个字段超过 32767 个字符（Excel 单元格的上限）。"_s;
    // 20000 extra commas make the row far wider than 16384 columns.
    QTest::newRow("CSV row too wide") << QByteArray("wide row")
                                      << u"不能读取文件“%1”：第 2 行超过 16384 列（Excel 工作表的上限）。"_s;
    // UTF-16 with no byte order mark is refused with the list of encodings that can be read.
    QTest::newRow("UTF-16 without mark")
        << QByteArray("utf16")
        << u"不能读取文件“%1”：文件的编码不能识别。能读取的编码有 UTF-8、GB18030（GBK）和带字节顺序标记的 UTF-16。"_s;
}

void TestContractImport::outsizedFiles()
{
    QFETCH(QByteArray, kind);
    QFETCH(QString, error);
    TestBook book;
    // The last three kinds are CSV files, and the others are workbooks.
    const bool csv = kind == "long field" || kind == "wide row" || kind == "utf16";
    const QString path = book.filePath(csv ? u"list.csv"_s : u"list.xlsx"_s);
    // 40000 characters, more than the 32767 a cell may hold.
    const QByteArray longText(40000, 'x');
    if (kind == "long field") {
        writeFile(path, kHeader + "\nHT," + longText + ",甲,乙,1,收款\n");
    } else if (kind == "wide row") {
        writeFile(path, kHeader + "\nHT,租赁,甲,乙,1,收款" + QByteArray(20000, ',') + "\n");
    } else if (kind == "utf16") {
        writeFile(path, QStringEncoder(QStringConverter::Utf16LE).encode(QString::fromUtf8(kHeader + "\n")));
    } else {
        Workbook wb;
        wb.rows = requiredRows("<c r=\"B2\" t=\"s\"><v>0</v></c>");
        if (kind == "strings bomb") {
            // 20 MB of shared strings in about 20 KB.
            QByteArray strings;
            strings.reserve(20 << 20);
            while (strings.size() < (20 << 20))
                strings += "<si><t>租赁</t></si>";
            wb.sharedStrings = strings;
        } else if (kind == "sheet bomb") {
            wb.sharedStrings = "<si><t>租赁</t></si>";
            // 20 MB of spaces between the rows inflates sheet1 past its cap in the same way.
            wb.rows += QByteArray(20 << 20, ' ');
        } else if (kind == "long string") {
            wb.sharedStrings = "<si><t>租赁</t></si><si><t>" + longText + "</t></si>";
        } else if (kind == "long cell") {
            wb.rows = requiredRows(inlineCell("B2", longText));
        }
        wb.write(path);
        // Confirms the compressed file stays small, so the refusal comes from inflation and not
        // from the file's own size.
        QVERIFY(QFileInfo(path).size() < 200000); // a small file
    }
    ContractImport import(book.db);
    QString message;
    // A failure may come from open or from run, so the message is taken from whichever reported
    // it.
    if (import.open(path, &message)) {
        ImportOptions options;
        options.mapping = import.matchHeader();
        const ImportSummary s = import.run(options);
        QVERIFY(!s.written);
        message = s.error;
    }
    QCOMPARE(message, error.arg(path));
    QCOMPARE(contracts(book.db), 0);
}

// Files as large as genuine ones get: within every cap.
void TestContractImport::largeGenuineFiles()
{
    TestBook book;
    // 2,000 rows; a styles part of thousands of equal formats compresses
    // far more than 100 times; a cell and a field as long as a cell may be.
    const QByteArray fullCell = QString(ImportTable::kMaxCellLength, u'字').toUtf8();
    Workbook wb;
    wb.rows = requiredRows(inlineCell("B2", "租赁"), inlineCell("G2", fullCell));
    // Rows 3 to 2001 alternate between shared strings 0 and 1 by row parity. Row 2001 is odd, so
    // it gets index 1, "租赁". Together with row 2, that makes 2000 rows.
    for (int i = 3; i <= 2001; ++i) {
        const QByteArray r = QByteArray::number(i);
        wb.rows += "<row r=\"" + r + "\">" + inlineCell("A" + r, "HT-" + r) + "<c r=\"B" + r + "\" t=\"s\"><v>" +
                   QByteArray::number(i % 2) + "</v></c>" + inlineCell("C" + r, "甲") + inlineCell("D" + r, "乙") +
                   "<c r=\"E" + r + "\"><v>" + r + "</v></c>" + inlineCell("F" + r, "收款") + "</row>";
    }
    wb.sharedStrings = "<si><t>采购</t></si><si><t>租赁</t></si>";
    // 20000 identical style entries compress far beyond 100 times, yet stay under the 16 MB floor,
    // so they must not be refused.
    for (int i = 0; i < 20000; ++i)
        wb.cellXfs += "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
    const QString xlsx = book.filePath(u"big.xlsx"_s);
    wb.write(xlsx);
    ImportSummary s = importFile(book.db, xlsx);
    QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
    QCOMPARE(s.added, 2000);
    QCOMPARE(column(book.db, u"HT-2001"_s, u"ContName"_s).toString(), u"租赁"_s);

    const QString csv = book.filePath(u"big.csv"_s);
    writeFile(csv, kHeader + ",说明\nHT-C,采购,甲,乙,1,收款," + fullCell + "\n");
    // A CSV field of the full cell length must also be accepted.
    s = importFile(book.db, csv);
    QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
    QCOMPARE(s.added, 1);
}

// 隶属分组 text -> the groups linked (by caption path), the stored text, groups made
void TestContractImport::groupText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("linked");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("created");
    // The book's groups are 1 华东, 2 上海 under 1, 3 华北, 4 北京 under 3, and 5 上海 under 3. Since 北京 is
    // not under 华东, this text is read as two captions, links 1 and 4, and is stored as written.
    QTest::newRow("captions as written") << u"华东/北京"_s << QList<int>{1, 4} << u"华东/北京"_s << 0;
    QTest::newRow("one caption") << u"北京"_s << QList<int>{4} << u"北京"_s << 0;
    // When the text is a path, the path picks the 上海 under 华东 (2), and only the leaf caption is
    // stored.
    QTest::newRow("path, caption twice in book") << u"华东/上海"_s << QList<int>{2} << u"上海"_s << 0;
    QTest::newRow("other path") << u"华北/上海"_s << QList<int>{5} << u"上海"_s << 0;
    QTest::newRow("blanks") << u" 华北 / 上海 "_s << QList<int>{5} << u"上海"_s << 0;
    // 华东 exists but 杭州 does not, so one group is created under 1 and gets the next ID, 6.
    QTest::newRow("missing tail") << u"华东/杭州"_s << QList<int>{6} << u"杭州"_s << 1;
    // None of the three exists, so all are created as IDs 6, 7 and 8 in a chain, and only the leaf
    // 8 is linked.
    QTest::newRow("new path") << u"西南/成都/高新"_s << QList<int>{8} << u"高新"_s << 3;
    QTest::newRow("empty") << QString() << QList<int>{} << QString() << 0;
}

void TestContractImport::groupText()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, linked);
    QFETCH(QString, stored);
    QFETCH(int, created);
    TestBook book;
    book.db.exec(u"INSERT INTO ClassView(ID,PID,ClassSort,Caption,RangeRefer) VALUES(1,0,1,'华东',0),"
                 "(2,1,2,'上海',0),(3,0,3,'华北',0),(4,3,4,'北京',0),(5,3,5,'上海',0)"_s);
    const QString path = book.filePath(u"g.csv"_s);
    // Twice: the second row finds what the first made.
    const QByteArray row = ",名,甲,乙,1,收款,\"" + text.toUtf8() + "\"\n";
    // Both rows carry the same text, so groups created for HT-1 are found again for HT-2 and
    // counted once.
    writeFile(path, kHeader + ",隶属分组\nHT-1" + row + "HT-2" + row);
    const ImportSummary s = importFile(book.db, path);
    QVERIFY2(s.written, qPrintable(refusalTexts(s).join(u'\n')));
    QCOMPARE(s.groupsCreated, created);
    for (const QString &number : {u"HT-1"_s, u"HT-2"_s}) {
        const QString id = column(book.db, number, u"ID"_s).toString();
        QCOMPARE(ContractStore(book.db).linkedGroups(id), linked);
        QCOMPARE(column(book.db, number, u"ContClassView"_s).toString(), stored);
    }
    if (created > 0) {
        QStringList path;
        // Walks from the linked leaf up the PID chain to the root (PID 0), prepending each
        // caption, to check that the created groups form the path that was written.
        for (int id = linked.first(); id != 0;
             id = book.db.scalar(u"SELECT PID FROM ClassView WHERE ID = ?"_s, {id}).toInt())
            path.prepend(book.db.scalar(u"SELECT Caption FROM ClassView WHERE ID = ?"_s, {id}).toString());
        QCOMPARE(path.join(u'/'), QString(text).remove(u' '));
    }
}

// The dialog's view: the first rows as they will be stored, each checked;
// a second sheet chosen by its index.
void TestContractImport::previewAndSheets()
{
    TestBook book;
    book.addContract({{u"ContNumber"_s, u"OLD"_s}, {u"ContName"_s, u"旧"_s}});
    Workbook wb;
    wb.cellXfs += "<xf numFmtId=\"14\"/>";
    // The first sheet's header has a single unknown caption, so its mapping is one -1.
    wb.rows = "<row r=\"1\">" + inlineCell("A1", "只有一列") + "</row>";
    // Row 2 is a good contract with a date serial in style 1. Row 3 has a bad date and lacks the
    // other required fields. Row 4 is an existing number, and row 5 lacks everything but its
    // number.
    wb.secondSheetRows =
        "<row r=\"1\">" + inlineCell("A1", "合同编号") + inlineCell("B1", "合同名称") + inlineCell("C1", "合同甲方") +
        inlineCell("D1", "合同乙方") + inlineCell("E1", "合同金额") + inlineCell("F1", "收付类型") +
        inlineCell("G1", "签订日期") + "</row><row r=\"2\">" + inlineCell("A2", "HT-1") + inlineCell("B2", "一") +
        inlineCell("C2", "甲") + inlineCell("D2", "乙") + "<c r=\"E2\"><v>1234.5</v></c>" + inlineCell("F2", "收款") +
        "<c r=\"G2\" s=\"1\"><v>45352</v></c></row><row r=\"3\">" + inlineCell("A3", "HT-2") +
        inlineCell("G3", "2024-13-01") + "</row><row r=\"4\">" + inlineCell("A4", "OLD") + "</row><row r=\"5\">" +
        inlineCell("A5", "HT-5") + "</row>";
    const QString path = book.filePath(u"two.xlsx"_s);
    wb.write(path);
    ContractImport import(book.db);
    QString error;
    QVERIFY2(import.open(path, &error), qPrintable(error));
    QCOMPARE(import.sheetNames(), (QStringList{u"合同"_s, u"第二页"_s}));
    QCOMPARE(import.header(), QStringList{u"只有一列"_s});
    QCOMPARE(import.matchHeader(), QList<int>{-1});
    // selectSheet takes a 0-based index, so 1 is the second sheet, and header and matchHeader then
    // reflect that sheet.
    QVERIFY2(import.selectSheet(1, &error), qPrintable(error));
    QCOMPARE(import.header().size(), 7);
    const QList<int> mapping = import.matchHeader();
    // Only the first 3 data rows, 2 to 4, are previewed. Row 5 appears only in the run below.
    const QList<ImportPreviewRow> rows = import.preview(mapping, 3);
    QCOMPARE(rows.size(), 3);
    // Preview values are indexed by field and not by file column, so this looks a field up by its
    // column name. "?" marks a name that is not found.
    const auto value = [&](const ImportPreviewRow &r, const QString &column) {
        for (int f = 0; f < import.fields().size(); ++f)
            if (import.fields().at(f).column == column)
                return r.values.at(f);
        return u"?"_s;
    };
    QCOMPARE(rows.at(0).row, 2);
    QCOMPARE(rows.at(0).values.size(), import.fields().size());
    QCOMPARE(value(rows.at(0), u"ContNumber"_s), u"HT-1"_s);
    // The total is shown with two decimals, as it will be stored.
    QCOMPARE(value(rows.at(0), u"ContTotal"_s), u"1234.50"_s);
    QCOMPARE(value(rows.at(0), u"ContSignDate"_s), u"2024-03-01"_s);
    QCOMPARE(value(rows.at(0), u"ContOperator"_s), u"admin"_s); // the new contract's default
    QCOMPARE(value(rows.at(0), u"ContRemark"_s), QString());
    QCOMPARE(rows.at(0).refusal, QString());
    QCOMPARE(rows.at(1).row, 3);
    // Each problem of a row is joined into one text with "；". The date is listed first, as in
    // refusedRowWritesNothing.
    QVERIFY2(rows.at(1).refusal.startsWith(u"第 3 行“签订日期”：不能识别的日期“2024-13-01”；第 3 行“合同名称”：必须填写"_s),
             qPrintable(rows.at(1).refusal));
    QCOMPARE(rows.at(2).row, 4);
    QCOMPARE(rows.at(2).refusal, QString()); // already in the book: skipped, not refused
    // The preview writes nothing: the book still holds only OLD.
    QCOMPARE(contracts(book.db), 1);

    ImportOptions options;
    options.mapping = mapping;
    options.skipRefused = true;
    const ImportSummary s = import.run(options);
    // HT-1 is added and OLD is skipped. HT-2 and HT-5 are refused but left out because skipRefused
    // is set.
    QCOMPARE((QList<int>{s.added, s.skippedExisting, s.refusedRows}), (QList<int>{1, 1, 2}));
    QCOMPARE(column(book.db, u"HT-1"_s, u"ContName"_s).toString(), u"一"_s);
}

// Runs the tests without a GUI application object. The class is declared in this .cpp file, so its
// moc output is included right after.
QTEST_GUILESS_MAIN(TestContractImport)
#include "tst_contractimport.moc"
