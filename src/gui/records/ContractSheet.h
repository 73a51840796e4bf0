#pragma once
// The printed contract sheet: every field under the contract form's
// captions, the payments (收付款记录), the payment plan (收付款计划) with the
// money line its tab shows, and the attachment list (names only). One
// QTextDocument, built from HTML with every value escaped, serves the
// print, the PDF, the preview and the picture of a page.
//
// Thread-safety: GUI thread only.

#include "records/ContractSheetData.h"
#include "views/PrintPages.h"

#include <QImage>
#include <QTextDocument>

class ContractSheet : public PrintPages {
public:
    explicit ContractSheet(const ContractSheetData &data);

    // The sheet's HTML.
    static QString html(const ContractSheetData &data);
    const QTextDocument &document() const { return m_doc; }

    QString title() const override { return m_title; }
    int layout(QPaintDevice &device, const QSizeF &size) override;
    void paintPage(QPainter &painter, int page) override;

private:
    // The document is laid out as on a 96 dpi screen and scaled to the device,
    // so it looks the same in the preview, the PDF and a picture.
    QImage m_reference;
    QTextDocument m_doc;
    QString m_title;
    double m_scale = 1;
};
