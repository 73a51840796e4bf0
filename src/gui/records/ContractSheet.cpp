/*
 * Turns a ContractSheetData into an HTML QTextDocument and paints it one page at a time. The
 * constructor builds the HTML once and lays it out against a 1×1 image set to 96 dpi, so the
 * layout does not depend on the screen or printer. layout() must run before paintPage(): it sets
 * the scale from the target device's logical dpi and splits the document into pages. paintPage()
 * then draws one page-high slice of the document, scaled back to device units.
 */
#include "records/ContractSheet.h"

#include "records/PayPlanPanel.h"
#include "views/NumberFormat.h"
#include "views/PagePrinter.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Layout units: layout() scales by device dpi / 96, so a 300-dpi printer gets a scale of 3.125.
constexpr double kLayoutDpi = 96.0;

// Newlines become <br> after escaping, so multi-line texts such as content and remarks keep their
// line breaks.
QString esc(const QString &text) { return text.toHtmlEscaped().replace(u'\n', u"<br>"_s); }
QString money(double v) { return formatNumber(v, moneyPattern()); }
// A missing amount gives an empty cell, not a zero.
QString money(const std::optional<double> &v) { return v ? money(*v) : QString(); }
// An invalid (unset) date also gives an empty cell.
QString date(const QDate &d) { return d.isValid() ? d.toString(u"yyyy-MM-dd"_s) : QString(); }

const QString kTable = u"<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"4\" "
                       "style=\"border-collapse: collapse; border-color: #888888;\">"_s;

QString headerRow(const QStringList &captions)
{
    QString out = u"<tr>"_s;
    for (const QString &c : captions)
        out += u"<th align=\"left\" bgcolor=\"#e8e8e8\">"_s + esc(c) + u"</th>"_s;
    return out + u"</tr>"_s;
}

// Cells of one row; those marked as amounts stand to the right.
QString row(const QStringList &cells, const QList<int> &right = {}, const QString &color = QString())
{
    QString out = u"<tr>"_s;
    for (int i = 0; i < cells.size(); ++i) {
        // Indexes in right are aligned right; callers pass the amount columns, e.g. {1, 2} for the
        // payment rows.
        out += right.contains(i) ? u"<td align=\"right\">"_s : u"<td>"_s;
        // A colour wraps the escaped text in a span; the plan uses this to show overdue
        // installments in red.
        out += color.isEmpty() ? esc(cells.at(i))
                               : u"<span style=\"color: %1;\">%2</span>"_s.arg(color, esc(cells.at(i)));
        out += u"</td>"_s;
    }
    return out + u"</tr>"_s;
}

QString section(const QString &caption) { return u"<h3>"_s + esc(caption) + u"</h3>"_s; }
QString none(const QString &text) { return u"<p>"_s + esc(text) + u"</p>"_s; }
} // namespace

ContractSheet::ContractSheet(const ContractSheetData &data)
    : m_reference(1, 1, QImage::Format_RGB32),
      m_title(data.contract.number.isEmpty() ? u"合同信息"_s : u"合同信息 "_s + data.contract.number)
{
    // 96 / 0.0254 ≈ 3779.5, which rounds to 3780 dots per meter. The reference image then reports
    // 96 dpi, which matches kLayoutDpi.
    m_reference.setDotsPerMeterX(qRound(kLayoutDpi / 0.0254));
    m_reference.setDotsPerMeterY(qRound(kLayoutDpi / 0.0254));
    // Text is measured against the reference image, not the screen, so line breaks and page splits
    // are the same on every device.
    m_doc.documentLayout()->setPaintDevice(&m_reference);
    m_doc.setDefaultFont(PagePrinter::font());
    m_doc.setHtml(html(data));
    m_doc.setMetaInformation(QTextDocument::DocumentTitle, m_title);
}

QString ContractSheet::html(const ContractSheetData &data)
{
    const ContractRecord &c = data.contract;
    QString out = u"<html><body>"_s;
    out += u"<h2 align=\"center\">合同信息</h2>"_s;

    // The form's fields in its order, two to a row; long texts take a row each.
    struct Field {
        const char16_t *caption;
        QString value;
        bool wide = false;
    };
    const Field fields[] = {
        {u"合同编号", c.number},
        {u"签订日期", date(c.signDate)},
        {u"合同名称", c.name},
        {u"合同金额", money(c.total)},
        {u"合同甲方", c.aName},
        {u"甲方责任人", c.aUser},
        {u"合同乙方", c.bName},
        {u"乙方责任人", c.bUser},
        {u"合同丙方", c.cName},
        {u"丙方责任人", c.cUser},
        {u"合同内容", c.content, true},
        {u"执行情况", c.state},
        {u"收付类型", c.type},
        {u"合同项目", c.project},
        {u"开始日期", date(c.begin)},
        {u"货种", c.moneyType},
        {u"责任部门", c.dept},
        {u"截止日期", date(c.end)},
        {u"支付方式", c.cash},
        {u"业务员", c.employee},
        {u"登记日期", date(c.regDate)},
        {u"质保金额", money(c.gMoney)},
        {u"审核人", c.check},
        {u"备注", c.remark, true},
        {u"借阅标记", c.borrow, true},
        {u"保存位置", c.filePath, true},
        {u"隶属分组", c.groupText, true},
    };
    const auto label = [](const char16_t *caption) {
        return u"<th align=\"left\" bgcolor=\"#e8e8e8\" width=\"14%\">"_s + esc(QString::fromUtf16(caption))
            + u"</th>"_s;
    };
    out += kTable;
    // Two fields share a row. The first non-wide field opens a <tr> and sets open. The next one
    // closes the row and clears open. A wide field met while open first pads the half row with an
    // empty colspan-2 cell. It then takes a full row, its value spanning three columns.
    bool open = false; // a row holds one field so far
    for (const Field &f : fields) {
        if (f.wide || !open)
            out += (open ? u"<td colspan=\"2\"></td></tr>"_s : QString()) + u"<tr>"_s;
        out += label(f.caption);
        if (f.wide) {
            out += u"<td colspan=\"3\">"_s + esc(f.value) + u"</td></tr>"_s;
            open = false;
        } else {
            out += u"<td width=\"36%\">"_s + esc(f.value) + u"</td>"_s;
            if (open)
                out += u"</tr>"_s;
            open = !open;
        }
    }
    // An odd last field would leave its row half full, so the row is padded the same way.
    if (open)
        out += u"<td colspan=\"2\"></td></tr>"_s;
    out += u"</table>"_s;

    // Payments, with the sums the payment list's footer shows.
    out += section(u"收付款记录"_s);
    if (data.payments.isEmpty()) {
        out += none(u"没有收付款记录。"_s);
    } else {
        out += kTable;
        out += headerRow({u"实收(付)日期"_s, u"实收(付)金额"_s, u"发票金额"_s, u"开票日期"_s, u"支付方式"_s,
            u"业务员"_s, u"操作员"_s, u"备注"_s});
        // The sums are taken over the same rows that are listed. The total row fills only the
        // count and the two amount columns.
        double fact = 0, invoice = 0;
        for (const PaymentRecord &p : data.payments) {
            out += row({date(p.date), money(p.fact), money(p.invoice), date(p.outDate), p.cash, p.employee,
                           p.operatorName, p.remark},
                {1, 2});
            fact += p.fact;
            invoice += p.invoice;
        }
        out += row(
            {u"合计（%1 笔）"_s.arg(data.payments.size()), money(fact), money(invoice), {}, {}, {}, {}, {}}, {1, 2});
        out += u"</table>"_s;
    }

    // The plan as its tab shows it: the money line, then the installments.
    out += section(u"收付款计划"_s);
    // Its wide spaces kept, as on the tab.
    out += u"<p style=\"white-space: pre-wrap;\">"_s + esc(PayPlanPanel::moneyLine(data.money)) + u"</p>"_s;
    if (data.plan.isEmpty()) {
        out += none(u"没有收付款计划。"_s);
    } else {
        out += kTable;
        out += headerRow({u"计划日期"_s, u"计划金额"_s, u"已结清"_s, u"未结清"_s, u"备注"_s});
        // Overdue installments get 已逾期 appended to the remark and are drawn in red.
        for (const SettledInstallment &s : data.plan)
            out += row({date(s.installment.date), money(s.installment.amount), money(s.settled), money(s.remaining),
                           s.overdue ? s.installment.remark + u"（已逾期）"_s : s.installment.remark},
                {1, 2, 3}, s.overdue ? u"#b00000"_s : QString());
        out += u"</table>"_s;
    }

    // Attachments: their names, never their contents.
    out += section(u"附件"_s);
    if (data.attachments.isEmpty()) {
        out += none(u"没有附件。"_s);
    } else {
        out += kTable;
        out += headerRow({u"标题"_s, u"类型"_s, u"大小"_s, u"备注"_s});
        for (const ContractSheetData::Attachment &a : data.attachments)
            out += row({a.title, a.type, a.size, a.remark});
        out += u"</table>"_s;
    }
    return out + u"</body></html>"_s;
}

int ContractSheet::layout(QPaintDevice &device, const QSizeF &size)
{
    // For example, a 600-dpi printer gives a scale of 6.25. A page of 4960 device pixels is then
    // laid out as about 793.6 units.
    m_scale = device.logicalDpiX() / kLayoutDpi;
    m_doc.setPageSize(size / m_scale);
    // At least one page is reported, even when the document's page count is zero.
    return std::max(1, m_doc.pageCount());
}

void ContractSheet::paintPage(QPainter &p, int page)
{
    const QSizeF pageSize = m_doc.pageSize();
    p.save();
    p.scale(m_scale, m_scale);
    // Page n is the band starting at n × page height in document coordinates. The translate moves
    // that band to the top, and the clip keeps the neighbouring pages' lines off this page.
    const QRectF view(0, page * pageSize.height(), pageSize.width(), pageSize.height());
    p.translate(0, -view.top());
    p.setClipRect(view, Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = view;
    // Text is always drawn in black, whatever the application palette is.
    ctx.palette.setColor(QPalette::Text, Qt::black);
    m_doc.documentLayout()->draw(&p, ctx);
    p.restore();
}
