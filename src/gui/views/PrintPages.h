#pragma once
// Something printed page by page: the contract sheet, a list. One object
// paints the print, the PDF, the preview and a picture of a page alike
// (PagePrinter drives it and adds the page numbers).
//
// Thread-safety: GUI thread only.

#include <QPageLayout>
#include <QString>

class QPaintDevice;
class QPainter;
class QSizeF;

class PrintPages {
public:
    virtual ~PrintPages() = default;
    // The document's name: the PDF's title and the print job's.
    virtual QString title() const = 0;
    // How the A4 sheet is turned unless the user turns it otherwise.
    virtual QPageLayout::Orientation orientation() const { return QPageLayout::Portrait; }
    // Lays the pages out for `device` within an area of `size` device
    // pixels; returns how many pages there are (at least one).
    virtual int layout(QPaintDevice &device, const QSizeF &size) = 0;
    // Paints page `page` (from 0) of the last layout, the painter's origin
    // at the area's top left.
    virtual void paintPage(QPainter &painter, int page) = 0;
};
