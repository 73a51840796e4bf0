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
    char16_t text[10];
    if (!writeStored(date, text))
        return date.toString(bookDateFormat);
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

} // namespace RecordDates
