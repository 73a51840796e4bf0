#include "records/OverviewNotice.h"

#include "records/ContractOverview.h"

#include "app/Settings.h"
#include "data/Db.h"

#include <QStringList>

using namespace Qt::StringLiterals;

std::optional<OverviewNotice::Text> OverviewNotice::textFor(const ContractOverview &overview, int days)
{
    // Only the parts with something in them, so a short notice stays short.
    QStringList parts;
    if (!overview.overdue.isEmpty())
        parts << u"逾期收付款计划 %1 期"_s.arg(overview.overdue.size());
    if (!overview.dueSoon.isEmpty())
        parts << u"%1 天内到期收付款计划 %2 期"_s.arg(days).arg(overview.dueSoon.size());
    if (!overview.expired.isEmpty())
        parts << u"已过期未完成合同 %1 个"_s.arg(overview.expired.size());
    if (!overview.ending.isEmpty())
        parts << u"%1 天内到期未完成合同 %2 个"_s.arg(days).arg(overview.ending.size());
    if (parts.isEmpty())
        return std::nullopt;
    return Text{u"合同提醒"_s, parts.join(u"，"_s) + u"。"_s};
}

std::optional<OverviewNotice::Text> OverviewNotice::forDay(
    Db &db, int level, int days, const QDate &today, bool enabled)
{
    if (!enabled || !today.isValid() || today == m_lastChecked)
        return std::nullopt;
    // Marked first: a book that cannot be read is reported once a day, not
    // at every check.
    m_lastChecked = today;
    const ContractOverview due = readDue(db, level, days, today);
    std::optional<Text> text = textFor(due, days);
    if (!text)
        return text;
    // Another start the same day says it again only when more has fallen due.
    const QList<int> counts{int(due.overdue.size()), int(due.dueSoon.size()), int(due.expired.size()),
                            int(due.ending.size())};
    const QString book = db.path();
    if (!book.isEmpty()) {
        const NoticeMark sent = readNoticeMark(book);
        bool grew = sent.day != today || sent.counts.size() != counts.size();
        for (qsizetype i = 0; !grew && i < counts.size(); ++i)
            grew = counts.at(i) > sent.counts.at(i);
        if (!grew)
            return std::nullopt;
        saveNoticeMark(book, {today, counts});
    }
    return text;
}
