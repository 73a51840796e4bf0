#pragma once
// The desktop notification of a book's overview: what it says (installments
// overdue, installments and contracts due within the reminder horizon) and
// whether a day still needs one. The program checks at start and again
// whenever the date has changed; a day is checked once, so a notification
// that was shown, had nothing to say or failed to be read is not repeated
// that day. What was sent is kept per book in Config.ini: a later start the
// same day notifies again only when more has fallen due. Switched off,
// nothing is read and the day stays open.
//
// Thread-safety: the thread of the Db.

#include <QDate>
#include <QString>
#include <optional>

class Db;
struct ContractOverview;

class OverviewNotice {
public:
    struct Text {
        QString summary;
        QString body;
    };

    // Nothing when there is nothing overdue or due; `days` is Remind/day.
    static std::optional<Text> textFor(const ContractOverview &overview, int days);

    // The notification for `today` when one is due: enabled, a day not yet
    // checked and something to say. Throws DbError (the day then counts as
    // checked).
    std::optional<Text> forDay(Db &db, int level, int days, const QDate &today, bool enabled);

    QDate lastChecked() const { return m_lastChecked; }

private:
    QDate m_lastChecked;
};
