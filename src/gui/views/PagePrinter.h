#pragma once
// Printing, PDF and the print preview for anything that paints pages
// (PrintPages): A4 with margins, "第 N 页，共 M 页" under every page.
//
// Thread-safety: GUI thread only.

#include <QFont>
#include <QImage>
#include <QString>

class PrintPages;
class QPagedPaintDevice;
class QPrinter;
class QWidget;

class PagePrinter {
public:
    // The preview (QPrintPreviewDialog); its print button opens the print dialog.
    static void preview(PrintPages &pages, QWidget *parent);
    // The PDF file to write, asked through Prompts; empty when cancelled.
    static QString askPdfFile(const QString &suggestedPath);
    // Writes the PDF; true when written, a failure is said ("PDF没有导出：…").
    static bool savePdf(PrintPages &pages, const QString &path, QWidget *parent);
    // Writes an A4 PDF to `path`, saying nothing. False when it could not be written.
    static bool writePdf(PrintPages &pages, const QString &path, QWidget *progressParent = nullptr);
    // Paints the pages onto a device (a printer: its chosen range), with a
    // progress dialog over `progressParent` when one is given. False when
    // painting could not begin or end.
    static bool paint(PrintPages &pages, QPagedPaintDevice &device, QWidget *progressParent = nullptr);
    // The first page as printed on A4, white, at `dpi` dots per inch.
    static QImage firstPageImage(PrintPages &pages, int dpi = 96);
    // The line under a page.
    static QString pageNumberText(int page, int count);
    // The one font of every printed page: the program's size and a
    // Simplified Chinese face whose text a PDF reader reads back as shown.
    static QFont font();

    static QString pdfFilter();
};
