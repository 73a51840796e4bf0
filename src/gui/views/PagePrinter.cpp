#include "views/PagePrinter.h"

#include "app/ProgramInfo.h"
#include "app/Prompts.h"
#include "views/PrintPages.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
constexpr double kMarginMm = 15.0;

void setUpA4(QPrinter &printer, const PrintPages &pages)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(pages.orientation());
    printer.setPageMargins(QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
    printer.setDocName(pages.title());
    printer.setCreator(programTitle());
}

// The page number band under every page, in the device's pixels.
struct PageFooter {
    explicit PageFooter(QPaintDevice &device) : font(PagePrinter::font(), &device)
    {
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * 0.9);
        height = QFontMetricsF(font, &device).height() * 2;
    }
    void paint(QPainter &p, const QSizeF &area, int page, int count) const
    {
        p.save();
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, area.height() - height, area.width(), height), Qt::AlignHCenter | Qt::AlignBottom,
            PagePrinter::pageNumberText(page, count));
        p.restore();
    }
    QFont font;
    double height = 0;
};

// The pages laid out on the area above the page number band.
int layoutFor(PrintPages &pages, QPaintDevice &device, const QSizeF &area, const PageFooter &footer)
{
    return std::max(1, pages.layout(device, QSizeF(area.width(), area.height() - footer.height)));
}

void paintOne(PrintPages &pages, QPainter &p, const QSizeF &area, const PageFooter &footer, int page, int count)
{
    p.save();
    p.setClipRect(QRectF(0, 0, area.width(), area.height() - footer.height));
    pages.paintPage(p, page);
    p.restore();
    footer.paint(p, area, page, count);
}
} // namespace

QString PagePrinter::pageNumberText(int page, int count) { return u"第 %1 页，共 %2 页"_s.arg(page + 1).arg(count); }

QFont PagePrinter::font()
{
    // Qt names each glyph in a PDF's text layer by the lowest code point
    // mapped to it: in Noto Sans CJK that is a Kangxi radical (⽅ for 方), so
    // a reader could neither search nor copy the text. WenQuanYi Micro Hei
    // maps no radicals; Noto's Simplified Chinese face only fills its gaps.
    QFont f = QApplication::font();
    f.setFamilies({u"WenQuanYi Micro Hei"_s, u"Noto Sans CJK SC"_s, u"Source Han Sans SC"_s, f.family()});
    return f;
}

QString PagePrinter::pdfFilter() { return u"PDF 文件 (*.pdf)"_s; }

bool PagePrinter::paint(PrintPages &pages, QPagedPaintDevice &device, QWidget *progressParent)
{
    QPainter p;
    if (!p.begin(&device))
        return false;
    const QSizeF area(device.width(), device.height());
    const PageFooter footer(device);
    const int count = layoutFor(pages, device, area, footer);
    int first = 0, last = count - 1;
    // The range chosen in the print dialog, when there is one.
    if (auto *printer = dynamic_cast<QPrinter *>(&device); printer && printer->fromPage() > 0) {
        first = std::min(printer->fromPage() - 1, last);
        last = std::clamp(printer->toPage() > 0 ? printer->toPage() - 1 : last, first, last);
    }
    // Shown only once the pages have taken about a second. Not inside the
    // preview, which must not see events while it asks for its pages.
    std::unique_ptr<QProgressDialog> progress;
    if (progressParent) {
        progress = std::make_unique<QProgressDialog>(progressParent);
        progress->setWindowModality(Qt::WindowModal);
        progress->setCancelButton(nullptr);
        progress->setMinimumDuration(1000);
        progress->setLabelText(u"正在生成页面…"_s);
        progress->setRange(first, last + 1);
    }
    for (int page = first; page <= last; ++page) {
        if (page > first)
            device.newPage();
        paintOne(pages, p, area, footer, page, count);
        if (progress && (page - first) % 16 == 15)
            progress->setValue(page + 1);
    }
    progress.reset();
    return p.end();
}

void PagePrinter::preview(PrintPages &pages, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    setUpA4(printer, pages);
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setWindowTitle(u"打印预览 - "_s + pages.title());
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&pages, &dlg](QPrinter *target) {
        if (!paint(pages, *target))
            Prompts::current().fail(u"没有打印：打印机不能开始打印。"_s,
                target->outputFileName().isEmpty()
                    ? QString()
                    : u"文件“%1”不能写入。"_s.arg(QDir::toNativeSeparators(target->outputFileName())),
                programTitle());
    });
    dlg.exec();
}

QString PagePrinter::askPdfFile(const QString &suggestedPath)
{
    return Prompts::current().saveFile(u"导出PDF"_s, suggestedPath, pdfFilter(), u"pdf"_s);
}

bool PagePrinter::writePdf(PrintPages &pages, const QString &path, QWidget *progressParent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    setUpA4(printer, pages);
    return paint(pages, printer, progressParent) && QFileInfo(path).size() > 0;
}

bool PagePrinter::savePdf(PrintPages &pages, const QString &path, QWidget *parent)
{
    if (writePdf(pages, path, parent))
        return true;
    Prompts::current().fail(u"PDF没有导出：文件“%1”不能写入。"_s.arg(QDir::toNativeSeparators(path)),
        u"请检查文件夹是否存在、是否有写入权限，以及文件是否被其他程序占用。"_s, programTitle());
    return false;
}

QImage PagePrinter::firstPageImage(PrintPages &pages, int dpi)
{
    QSize size = QPageSize(QPageSize::A4).sizePixels(dpi);
    if (pages.orientation() == QPageLayout::Landscape)
        size.transpose();
    const int margin = qRound(kMarginMm / 25.4 * dpi);
    QImage image(size, QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(margin, margin);
    const QSizeF area(size.width() - 2 * margin, size.height() - 2 * margin);
    const PageFooter footer(image);
    const int count = layoutFor(pages, image, area, footer);
    paintOne(pages, p, area, footer, 0, count);
    return image;
}
