/*
 * Checks printing at three levels. The first is the contract sheet built from ContractSheetData,
 * read as text, as a PDF and as a first-page image. The second is the contract form's print and
 * PDF buttons. The third is grid printing through GridPrintPages: both its pure helpers paginate,
 * fitColumns and bands, and the pages it paints for a contract list. To read painted pages without
 * a printer, TextPage gives QPainter a TextEngine that drops every drawing call except text, which
 * it appends in painting order. paintedPages lays the pages out on one such device and paints each
 * page on a fresh one, while PDFs go through PagePrinter and are read back with pdfText.
 */
#include "app/AppEnv.h"
#include "app/ObjectNames.h"
#include "data/Db.h"
#include "data/RecordLists.h"
#include "records/ContractForm.h"
#include "records/ContractSheet.h"
#include "records/ContractSheetData.h"
#include "records/PayPlan.h"
#include "support/OnModal.h"
#include "support/PdfText.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"
#include "views/ContractLists.h"
#include "views/DataGrid.h"
#include "views/GridModel.h"
#include "views/GridPrintPages.h"
#include "views/PagePrinter.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QtTest>

#include <climits>

using namespace Qt::StringLiterals;
namespace N = ObjectNames;

namespace {
// With today at 2024-12-15, the installment due 2024-03-01 is overdue and the one due 2025-03-01
// is not yet due.
const QDate kToday(2024, 12, 15);

bool isPdf(const QString &path)
{
    QFile f(path);
    // Every PDF file begins with the five bytes %PDF-; a missing file fails the open and returns
    // false.
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
}

// A page that keeps the texts painted on it, in painting order.
class TextEngine : public QPaintEngine {
public:
    // Reports every feature, so QPainter passes its calls to this engine as they are.
    TextEngine() : QPaintEngine(QPaintEngine::AllFeatures) { }
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override { }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
    void drawPath(const QPainterPath &) override { }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }
    void drawRects(const QRectF *, int) override { }
    void drawLines(const QLineF *, int) override { }
    // Texts are joined with nothing in between, so callers search with contains and indexOf and
    // compare positions.
    void drawTextItem(const QPointF &, const QTextItem &item) override { text += item.text(); }
    Type type() const override { return QPaintEngine::User; }
    QString text;
};

class TextPage : public QPaintDevice {
public:
    // QPaintDevice declares paintEngine const, hence the engine member is mutable.
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QString text() const { return m_engine.text; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        // 700 × 1000 pixels at 96 dpi; the millimetre sizes follow from that: 700 / 96 × 25.4 ≈
        // 185 and 1000 / 96 × 25.4 ≈ 265.
        case PdmWidth:
            return 700;
        case PdmHeight:
            return 1000;
        case PdmWidthMM:
            return 185;
        case PdmHeightMM:
            return 265;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        // Any metric not listed reads as zero.
        return 0;
    }

private:
    mutable TextEngine m_engine;
};

// The texts of every page of `pages`, as painted.
QStringList paintedPages(PrintPages &pages)
{
    QStringList out;
    // Used only for layout; its collected text is never read.
    TextPage measure;
    // The size matches TextPage's pixel metrics; layout returns the number of pages to paint.
    const int count = pages.layout(measure, QSizeF(700, 1000));
    for (int i = 0; i < count; ++i) {
        // A fresh device for each page keeps one page's text from running into the next.
        TextPage page;
        QPainter p(&page);
        pages.paintPage(p, i);
        // Ends the painter before reading, so the page is complete.
        p.end();
        out << page.text();
    }
    return out;
}
} // namespace

class TestPrinting : public QObject {
    Q_OBJECT
private slots:
    void init() { AppEnv::setToday(kToday); }
    void contractSheetShowsEveryPart();
    void sheetFromTheForm_data();
    void sheetFromTheForm();
    void paginate_data();
    void paginate();
    void listPagesAsShown_data();
    void listPagesAsShown();
    void fitColumns_data();
    void fitColumns();
    void listPdfKeepsRowsWhole_data();
    void listPdfKeepsRowsWhole();
};

// Fields, payments, installments and attachment names, values taken
// literally, also when they look like markup.
void TestPrinting::contractSheetShowsEveryPart()
{
    TestBook book;
    // The number, name and attachment title carry <, & and tags, which must show up exactly as
    // typed, neither interpreted nor escaped.
    const QString id = book.addContract(
        {{u"ContNumber"_s, u"HT-7<&>"_s}, {u"ContName"_s, u"办公楼 <b>装修</b>"_s}, {u"ContTotal"_s, 1000.0},
            {u"ContContent"_s, u"第一行\n第二行"_s}, {u"ContEnd"_s, u"2025-06-30"_s},
            {u"ContAName"_s, u"北方金属材料有限公司"_s}, {u"RangeEdit"_s, 0}});
    book.db.exec(u"INSERT INTO Trade (ContID, TrFact, TrInvoice, TrDate, TrRemark) "
                 "VALUES (?, 300, 350, '2024-01-10', '预付款')"_s,
        {id});
    // Two installments: 400 due before kToday and 600 due after it.
    PayPlanStore(book.db).add({0, id, QDate(2024, 3, 1), 400, u"首期"_s});
    PayPlanStore(book.db).add({0, id, QDate(2025, 3, 1), 600, u"尾款"_s});
    book.db.exec(u"INSERT INTO Attachment (ContID, AttTitle, AttExName, AttFileSize) "
                 "VALUES (?, '图纸<v2>&附录', '.pdf', '1.5 MB')"_s,
        {id});

    const std::optional<ContractSheetData> data = ContractSheetData::load(book.db, id, kToday);
    QVERIFY(data);
    ContractSheet sheet(*data);
    // Plain text of the rich document; a value taken as markup would lose its <b> here.
    const QString text = sheet.document().toPlainText();
    for (const QString &part :
        {u"合同编号"_s, u"HT-7<&>"_s, u"办公楼 <b>装修</b>"_s, u"合同内容"_s, u"第二行"_s, u"截止日期"_s,
            u"2025-06-30"_s, u"收付款记录"_s, u"预付款"_s, u"￥300.00"_s, u"￥350.00"_s, u"收付款计划"_s,
            u"2024-03-01"_s, u"首期"_s, u"尾款"_s, u"￥600.00"_s, u"附件"_s, u"图纸<v2>&附录"_s, u".pdf"_s})
        QVERIFY2(text.contains(part), qPrintable(part));
    // The first installment is settled by 300 of its 400 and overdue; the
    // money line is the plan tab's.
    QVERIFY(text.contains(u"首期（已逾期）"_s));
    // An escaped entity in the plain text would mean a value was escaped twice.
    QVERIFY(!text.contains(u"&lt;"_s));
    // Total 1000, paid 300, unpaid 700. The 300 goes to the first installment of 400, leaving 100
    // overdue, while the 600 is not due yet.
    QVERIFY(
        text.contains(u"合同金额：￥1,000.00　已收(付)金额：￥300.00　未收(付)金额：￥700.00　逾期金额：￥100.00"_s));
    QVERIFY(!text.contains(u"&lt;"_s));

    // The PDF and the picture of the first page come from the same document.
    const QString pdf = book.filePath(u"合同.pdf"_s);
    QVERIFY(PagePrinter::writePdf(sheet, pdf));
    QVERIFY(isPdf(pdf));
    // A reader finds the texts as printed: Chinese characters, not the
    // Kangxi radicals some of them share a glyph with in other regions' faces.
    QString failed;
    const QString read = pdfText(pdf, false, &failed);
    QVERIFY2(!read.isNull(), qPrintable(failed));
    for (const QString &part : {u"合同信息"_s, u"合同编号"_s})
        QVERIFY2(read.contains(part), qPrintable(part));
    // The footer reading page 1 of 1 shows the whole sheet fits on one page.
    for (const QString &part : {u"合同甲方"_s, u"北方金属材料有限公司"_s, u"第 1 页，共 1 页"_s}) {
        QVERIFY2(read.contains(part), qPrintable(part));
    }
    const QImage first = PagePrinter::firstPageImage(sheet, 48);
    // Rendered at 48 dpi, the image has A4's pixel size at that resolution.
    QCOMPARE(first.size(), QPageSize(QPageSize::A4).sizePixels(48));
    QCOMPARE(first.pixelColor(0, 0), QColor(Qt::white)); // the margin
    // Counts non-white pixels in the top third of the page; more than 100 means the heading and
    // first fields were drawn.
    int inked = 0;
    for (int y = 0; y < first.height() / 3; ++y)
        for (int x = 0; x < first.width(); ++x)
            inked += first.pixelColor(x, y) != QColor(Qt::white);
    QVERIFY(inked > 100);
}

void TestPrinting::sheetFromTheForm_data()
{
    QTest::addColumn<bool>("saved");
    QTest::newRow("stored contract") << true;
    QTest::newRow("new, never saved") << false;
}

// The form prints what it holds; its buttons follow its own; a file that
// cannot be written is said.
void TestPrinting::sheetFromTheForm()
{
    QFETCH(bool, saved);
    TestBook book;
    ScriptedPrompts user;
    ContractForm form(book.db);
    if (saved) {
        const QString id
            = book.addContract({{u"ContNumber"_s, u"HT-1"_s}, {u"ContTotal"_s, 500.0}, {u"RangeEdit"_s, 0}});
        book.db.exec(u"INSERT INTO Trade (ContID, TrFact, TrDate) VALUES (?, 120, '2024-05-01')"_s, {id});
        form.openEdit(id);
    } else {
        form.openNew();
    }
    QStringList buttons;
    // Object names of the widgets in the button bar, in layout order; spacers and other non-widget
    // items are skipped.
    auto *bar = qobject_cast<QHBoxLayout *>(form.buttonBar()->layout());
    for (int i = 0; i < bar->count(); ++i)
        if (QWidget *w = bar->itemAt(i)->widget())
            buttons << w->objectName();
    QCOMPARE(buttons, (QStringList{N::btnSaveAdd, N::btnSaveClose, N::btnClose, N::btnPrintSheet, N::btnSheetPdf}));
    // Printing and PDF export are enabled even on a form that was never saved.
    QVERIFY(form.printButton()->isEnabled());
    QVERIFY(form.pdfButton()->isEnabled());

    // What is typed, saved or not, is on the sheet.
    form.numberEdit()->setText(u"草稿/12"_s);
    const std::optional<ContractSheetData> data = form.sheetData();
    QVERIFY(data);
    const QString text = ContractSheet(*data).document().toPlainText();
    QVERIFY(text.contains(u"草稿/12"_s));
    // The 120 payment exists only when the contract was stored, so its amount appears only then.
    QCOMPARE(text.contains(u"￥120.00"_s), saved);

    // 打印... opens the preview of the same sheet.
    QString previewTitle;
    // The preview is modal, so its handler is queued before the click; it records the title and
    // rejects the dialog.
    onModal([&previewTitle](QWidget *dlg) {
        QVERIFY(qobject_cast<QPrintPreviewDialog *>(dlg));
        previewTitle = dlg->windowTitle();
        static_cast<QDialog *>(dlg)->reject();
    });
    QTest::mouseClick(form.printButton(), Qt::LeftButton);
    QCOMPARE(previewTitle, u"打印预览 - 合同信息 草稿/12"_s);
    QVERIFY(user.shown.isEmpty());

    const QString pdf = book.filePath(u"草稿.pdf"_s);
    // The next save-file dialog gets this path as its answer.
    user.answer(pdf);
    QTest::mouseClick(form.pdfButton(), Qt::LeftButton);
    QVERIFY(isPdf(pdf));
    // A successful export shows no confirmation or error after the file dialog.
    QCOMPARE(user.shown.size(), 1); // the file dialog only
    QCOMPARE(user.shown.first().kind, u"saveFile"_s);
    // Exporting must not store a new contract: the count stays 0 in the unsaved case.
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM Contract"_s).toInt(), saved ? 1 : 0);

    user.clear();
    // The folder does not exist, so the file cannot be created.
    const QString nowhere = book.filePath(u"没有的文件夹/合同.pdf"_s);
    user.answer(nowhere);
    // QPainter warns when it cannot begin on the PDF device; the test expects exactly that
    // warning.
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    QVERIFY(!form.exportSheetPdf());
    QVERIFY(!QFile::exists(nowhere));
    // The path appears with native separators, so the expected text converts it the same way.
    QVERIFY2(user.lastText().startsWith(u"PDF没有导出：文件“%1”不能写入。"_s.arg(QDir::toNativeSeparators(nowhere))),
        qPrintable(user.lastText()));
}

void TestPrinting::paginate_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<bool>("summary");
    QTest::addColumn<QString>("pages"); // first+count of each page, "S" where the summary is
    // Even with no rows, one page still carries the header.
    QTest::newRow("no rows: the header alone") << 0 << 10 << false << u"0+0"_s;
    QTest::newRow("no rows, with summary") << 0 << 10 << true << u"0+0S"_s;
    QTest::newRow("one short page") << 7 << 10 << true << u"0+7S"_s;
    QTest::newRow("last page partly full") << 25 << 10 << true << u"0+10 10+10 20+5S"_s;
    // The summary does not fit on a full last page, so it moves to an extra page that holds no
    // rows.
    QTest::newRow("last page full, summary moves on") << 20 << 10 << true << u"0+10 10+10 20+0S"_s;
    QTest::newRow("last page full, no summary") << 20 << 10 << false << u"0+10 10+10"_s;
    QTest::newRow("one row a page") << 2 << 1 << false << u"0+1 1+1"_s;
}

void TestPrinting::paginate()
{
    QFETCH(int, rows);
    QFETCH(int, perPage);
    QFETCH(bool, summary);
    QFETCH(QString, pages);
    QStringList got;
    for (const GridPrintPages::PageRows &p : GridPrintPages::paginate(rows, perPage, summary))
        got << u"%1+%2%3"_s.arg(p.first).arg(p.count).arg(p.summary ? u"S"_s : QString());
    QCOMPARE(got.join(u' '), pages);
}

void TestPrinting::listPagesAsShown_data()
{
    QTest::addColumn<int>("contracts");
    QTest::newRow("empty list") << 0;
    QTest::newRow("several pages") << 90;
}

// The shown columns in their order under their captions on every page, the
// rows in the shown order split across the pages, the footer at the end.
void TestPrinting::listPagesAsShown()
{
    QFETCH(int, contracts);
    TestBook book;
    ScriptedPrompts user;
    for (int i = 0; i < contracts; ++i)
        book.addContract({{u"ContNumber"_s, u"N%1"_s.arg(i, 3, 10, QChar(u'0'))}, {u"ContName"_s, u"名称%1"_s.arg(i)},
            {u"ContTotal"_s, 10.0}, {u"RangeEdit"_s, 0}});
    QWidget window;
    ContractLists lists(book.db, &window);
    lists.buildColumns();
    lists.contractGrid()->resize(900, 400);
    lists.runContractQuery(RecordLists::allContracts(100));
    DataGrid *grid = lists.contractGrid();
    GridModel *model = grid->gridModel();
    const int number = model->columnOfField(u"ContNumber"_s);
    const int name = model->columnOfField(u"ContName"_s);
    QVERIFY(number >= 0 && name >= 0);
    // The number moved first, before the name; sorted by number descending.
    QVERIFY(name < number);
    // Moves the number column to visual position 0; the model's column indexes stay as they were.
    grid->horizontalHeader()->moveSection(grid->horizontalHeader()->visualIndex(number), 0);
    model->sort(number, Qt::DescendingOrder);
    const QList<int> shown = grid->visibleColumnsInOrder();
    QCOMPARE(shown.first(), number);
    QVERIFY(shown.indexOf(number) < shown.indexOf(name));
    // A hidden column is not printed.
    const int hidden = model->columnOfField(u"ContContent"_s);
    // ContContent is shown by default; once hidden, neither it nor its caption may appear on any
    // page.
    QVERIFY(shown.contains(hidden));
    grid->setColumnHidden(hidden, true);

    GridPrintPages pages(*grid, u"合同信息"_s);
    const QStringList painted = paintedPages(pages);

    // The columns that do not fit across a page follow on the next pages,
    // together all that are shown, in their order.
    QList<int> printed;
    int bands = 0;
    // The leading pages whose rows start at 0 are the column bands of the first block of rows.
    // Their column lists, joined together, must equal the shown columns in order.
    for (; bands < painted.size() && pages.rowsOfPage(bands).first == 0; ++bands)
        printed += pages.columnsOfPage(bands);
    QCOMPARE(printed, grid->visibleColumnsInOrder());
    QVERIFY(bands >= 2);
    // Every block of rows is printed in the same number of bands, so the page count is a multiple
    // of it.
    QCOMPARE(painted.size() % bands, 0);
    if (contracts == 0)
        QCOMPARE(painted.size(), bands);
    else
        QVERIFY(painted.size() >= 2 * bands);

    const QString nameCaption = model->column(name).caption;
    const QString numberCaption = model->column(number).caption;
    const QString hiddenCaption = model->column(hidden).caption;
    int row = 0;
    QString summaryPages;
    for (int i = 0; i < painted.size(); ++i) {
        const QString &page = painted.at(i);
        const GridPrintPages::PageRows rows = pages.rowsOfPage(i);
        // Every page starts with the title and the total count, for example 共 90 条.
        QVERIFY(page.startsWith(u"合同信息　共 %1 条"_s.arg(contracts)));
        QVERIFY2(!page.contains(hiddenCaption), qPrintable(hiddenCaption));
        if (rows.summary)
            summaryPages += page;
        // Only the first band of a block holds the number and name columns, so rows are checked
        // only on those pages.
        if (i % bands != 0)
            continue;
        // The first columns, with the header on every page of rows.
        QCOMPARE(page.count(nameCaption), 1);
        QVERIFY(page.indexOf(numberCaption) < page.indexOf(nameCaption));
        QCOMPARE(rows.first, row);
        // Every block except the last is full.
        if (i + bands < painted.size())
            QVERIFY(rows.count == pages.rowsPerPage());
        // The rows in the shown order: highest number first.
        int at = 0;
        for (int r = rows.first; r < rows.first + rows.count; ++r) {
            // In descending order, with 90 contracts row 0 shows N089 and row 89 shows N000; each
            // cell must come after the previous one on the page.
            const QString cell = u"N%1"_s.arg(contracts - 1 - r, 3, 10, QChar(u'0'));
            const int found = page.indexOf(cell, at);
            // Strictly after: the title sits at position 0, so even the first cell must be found
            // later.
            QVERIFY2(found > at, qPrintable(cell));
            at = found;
        }
        row += rows.count;
    }
    QCOMPARE(row, contracts);
    // The footer's summaries close the list.
    QStringList summaries;
    for (int c : grid->visibleColumnsInOrder())
        if (!model->footerText(c).isEmpty())
            summaries << model->footerText(c);
    // The last page carries the summary exactly when some shown column has footer text.
    QCOMPARE(pages.rowsOfPage(int(painted.size()) - 1).summary, !summaries.isEmpty());
    if (contracts > 0)
        QVERIFY(!summaries.isEmpty()); // the amount's sum at least
    for (const QString &summary : summaries)
        QVERIFY2(summaryPages.contains(summary), qPrintable(summary));
}

void TestPrinting::fitColumns_data()
{
    using Widths = QList<double>;
    QTest::addColumn<Widths>("needed");
    QTest::addColumn<Widths>("heading");
    QTest::addColumn<double>("minScale");
    QTest::addColumn<Widths>("widths");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("across"); // pages across
    // The page is 1000 wide; a column at most 40% of it.
    QTest::newRow("fits as it is") << Widths{100, 200, 300} << Widths{50, 50, 50} << 0.7 << Widths{100, 200, 300}
                                   << 1.0 << 1;
    // 1200 needed on a page of 1000 scales by 1000 / 1200 ≈ 0.833, above the 0.7 floor, so
    // everything fits on one page.
    QTest::newRow("smaller, on one page") << Widths{400, 400, 400} << Widths{50, 50, 50} << 0.7
                                          << Widths{400, 400, 400} << 1000.0 / 1200 << 1;
    // Ten columns of 300 need 2100 even at 0.7. At scale 1000 / 1200 the page holds 1200, room for
    // exactly four columns, so ten columns take three pages across.
    QTest::newRow("too wide for one page even small: fewest pages across")
        << Widths(10, 300) << Widths(10, 50) << 0.7 << Widths(10, 300) << 1000.0 / 1200 << 3;
    // One page would need 0.833, below the 0.9 floor, so nothing shrinks; at 1.0 two 400 columns
    // fit on a page, and three columns take two pages.
    QTest::newRow("no smaller than the least") << Widths{400, 400, 400} << Widths{50, 50, 50} << 0.9
                                               << Widths{400, 400, 400} << 1.0 << 2;
    // 5000 is cut to 400, which is 40% of 1000; then 100 + 400 + 200 fits at scale 1.0.
    QTest::newRow("a long text cut at its share")
        << Widths{100, 5000, 200} << Widths{50, 60, 50} << 0.7 << Widths{100, 400, 200} << 1.0 << 1;
    // The heading of 600 is above the 400 cap but is kept whole.
    QTest::newRow("a caption never cut") << Widths{100, 600} << Widths{50, 600} << 0.7 << Widths{100, 600} << 1.0 << 1;
    QTest::newRow("no columns") << Widths() << Widths() << 0.7 << Widths() << 1.0 << 1;
}

void TestPrinting::fitColumns()
{
    QFETCH(QList<double>, needed);
    QFETCH(QList<double>, heading);
    QFETCH(double, minScale);
    QFETCH(QList<double>, widths);
    QFETCH(double, scale);
    QFETCH(int, across);
    const GridPrintPages::Fit fit = GridPrintPages::fitColumns(needed, heading, 1000, minScale, 0.4);
    QCOMPARE(fit.widths, widths);
    QVERIFY2(qAbs(fit.scale - scale) < 1e-6, qPrintable(QString::number(fit.scale)));
    // bands gets the page width in unscaled units, 1000 / scale; the number of bands it returns is
    // the number of pages across.
    QCOMPARE(GridPrintPages::bands(fit.widths, 1000 / fit.scale).size(), across);
}

void TestPrinting::listPdfKeepsRowsWhole_data()
{
    QTest::addColumn<bool>("everyColumn");
    QTest::newRow("the key columns") << false;
    QTest::newRow("every column") << true;
}

// The list's PDF as a reader gets it: its key columns whole, narrow as they
// are on screen, each row on one line of one page when the columns fit.
void TestPrinting::listPdfKeepsRowsWhole()
{
    QFETCH(bool, everyColumn);
    TestBook book;
    ScriptedPrompts user;
    // More rows than one page holds, as checked further down.
    const int contracts = 70;
    const auto number = [](int i) { return u"CG-2024-%1"_s.arg(i, 4, 10, QChar(u'0')); };
    const auto name = [](int i) { return u"办公设备采购合同第%1批"_s.arg(i); };
    for (int i = 0; i < contracts; ++i)
        book.addContract({{u"ContNumber"_s, number(i)}, {u"ContName"_s, name(i)},
            {u"ContAName"_s, u"北方金属材料有限公司"_s}, {u"ContBName"_s, u"青杉科技有限公司"_s},
            {u"ContTotal"_s, 12345.5 + i}, {u"ContSignDate"_s, u"2024-03-01"_s},
            {u"ContContent"_s, u"很长的合同内容"_s.repeated(20)}, {u"RangeEdit"_s, 0}});
    QWidget window;
    ContractLists lists(book.db, &window);
    lists.buildColumns();
    lists.runContractQuery(RecordLists::allContracts(100));
    DataGrid *grid = lists.contractGrid();
    GridModel *model = grid->gridModel();
    model->sort(model->columnOfField(u"ContNumber"_s), Qt::AscendingOrder);
    const QStringList keys{u"ContNumber"_s, u"ContName"_s, u"ContAName"_s, u"ContBName"_s, u"ContTotal"_s,
        u"ContSignDate"_s, u"ContType"_s, u"ContContent"_s};
    for (int c : grid->visibleColumnsInOrder()) {
        // In the first case, hides every column except the keys. Every column is also narrowed to
        // 40 px, so on screen the texts are cut.
        if (!everyColumn && !keys.contains(model->column(c).field))
            grid->setColumnHidden(c, true);
        grid->setColumnWidth(c, 40); // on screen the texts are cut
    }

    GridPrintPages pages(*grid, u"合同信息"_s);
    const QString pdf = book.filePath(u"列表.pdf"_s);
    QVERIFY(PagePrinter::writePdf(pages, pdf));

    // Every row ends above the bottom of the area its page had (the PDF's).
    const int across = pages.pagesAcross();
    // Only the key columns fit across one page; every column together needs more than one.
    QCOMPARE(across == 1, !everyColumn);
    QCOMPARE(pages.pageCount() % across, 0);
    int printedRows = 0;
    // Steps over the first band of each block and checks that each row's rectangle stays inside
    // the printable area.
    for (int page = 0; page < pages.pageCount(); page += across) {
        const GridPrintPages::PageRows rows = pages.rowsOfPage(page);
        QCOMPARE(rows.first, printedRows);
        for (int r = rows.first; r < rows.first + rows.count; ++r) {
            const QRectF rect = pages.rowRect(page, r);
            QVERIFY(!rect.isNull());
            QVERIFY2(rect.bottom() <= pages.area().height(),
                qPrintable(u"%1 below %2"_s.arg(rect.bottom()).arg(pages.area().height())));
            QVERIFY(rect.right() <= pages.area().width());
        }
        printedRows += rows.count;
    }
    QCOMPARE(printedRows, contracts);
    QVERIFY(pages.rowsPerPage() < contracts); // more than one page of rows

    QString failed;
    const QString text = pdfText(pdf, true, &failed);
    QVERIFY2(!text.isNull(), qPrintable(failed));
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < contracts; ++i) {
        const auto line
            = std::find_if(lines.cbegin(), lines.cend(), [&](const QString &l) { return l.contains(name(i)); });
        QVERIFY2(line != lines.cend(), qPrintable(name(i)));
        if (!everyColumn) {
            // The whole row on one line.
            for (const QString &cell : {u"￥12,%1.50"_s.arg(345 + i), u"2024-03-01"_s})
                QVERIFY2(line->contains(cell), qPrintable(cell + u" not in: "_s + *line));
        }
    }
}

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
