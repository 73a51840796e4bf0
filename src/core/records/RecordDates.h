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
// The same ten characters into `out`, for a date of a four-digit year
// (false for any other, which toStored() writes as QDate does).
template <typename Char>
bool writeStored(const QDate &date, Char *out)
{
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d); // once: year(), month() and day() each work the day out again
    if (!date.isValid() || y < 1 || y > 9999)
        return false;
    const auto put = [out](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            out[at + i] = Char('0' + value % 10);
    };
    put(0, y, 4);
    out[4] = Char('-');
    put(5, m, 2);
    out[7] = Char('-');
    put(8, d, 2);
    return true;
}
} // namespace RecordDates
