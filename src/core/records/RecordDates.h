#pragma once
// Dates of the record forms and their stored text. An empty date box is a
// null QDate and is stored as NULL; a stored text that is not a date
// ("YYYY-MM-DD", possibly followed by a blank and the time) reads as null,
// never as some default day.
//
// Thread-safety: pure functions; any thread.

#include <QDate>
#include <QVariant>

namespace RecordDates {
// The day of a stored value; null for NULL and for unreadable text.
QDate fromStored(const QVariant &stored);
// "YYYY-MM-DD", or a null QVariant for a null date.
QVariant toStored(const QDate &date);
} // namespace RecordDates
