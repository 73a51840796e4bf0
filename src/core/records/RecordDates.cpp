#include "records/RecordDates.h"
#include "data/BookSchema.h"

using namespace Qt::StringLiterals;

namespace RecordDates {

QDate fromStored(const QVariant &stored)
{
    if (!stored.isValid() || stored.isNull())
        return QDate();
    if (stored.typeId() == QMetaType::QDate)
        return stored.toDate();
    const QString text = stored.toString().trimmed();
    // The date part must be exactly "YYYY-MM-DD"; a time may follow after a blank.
    if (text.size() < 10 || (text.size() > 10 && text.at(10) != u' ' && text.at(10) != u'T'))
        return QDate();
    return QDate::fromString(text.left(10), bookDateFormat);
}

QVariant toStored(const QDate &date)
{
    if (!date.isValid())
        return QVariant();
    // The form of bookDateFormat, written out: QDate::toString() goes
    // through the locale machinery, slow for many thousands of dates.
    const int y = date.year();
    if (y < 1 || y > 9999)
        return date.toString(bookDateFormat);
    char16_t text[10];
    const auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = char16_t(u'0' + value % 10);
    };
    put(0, y, 4);
    text[4] = u'-';
    put(5, date.month(), 2);
    text[7] = u'-';
    put(8, date.day(), 2);
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

} // namespace RecordDates
