#pragma once
// The book's dates for a calendar program: an iCalendar file (RFC 5545)
// with one all-day event for each contract's end date and one for each
// planned installment, of the contracts below the access level. An event's
// UID stays the same at every export, so a calendar that imports the file
// again updates its events instead of doubling them, and is built on the
// contract's GUID, so the files of two books can share one calendar.
// Written through a temporary file: a failed export leaves what was there.
//
// Thread-safety: the thread of the Db.

#include <QCoreApplication>
#include <QString>
#include <stdexcept>

class Db;

class CalendarError : public std::runtime_error {
public:
    explicit CalendarError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

struct CalendarCount {
    int contractEnds = 0;
    int installments = 0;
};

// Throws DbError (the book) or CalendarError (the file).
CalendarCount exportCalendar(Db &db, const QString &path, int level = 100);
