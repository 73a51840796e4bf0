// What a user types into the forms (amounts) and what a book stores as a
// date, read back.
#include "FuzzSupport.h"

#include "records/AmountParser.h"
#include "records/RecordDates.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzAppDir();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QLocale locales[] = {QLocale(QLocale::Chinese, QLocale::China), QLocale::c(),
                                      QLocale(QLocale::German, QLocale::Germany)};
    for (const QLocale &locale : locales) {
        const AmountParser::Result r = AmountParser::parse(text, locale, QStringLiteral("合同金额"));
        if (r.ok && r.value && !std::isfinite(*r.value))
            __builtin_trap(); // an amount stored must be a number
        if (!r.ok && r.error.isEmpty())
            __builtin_trap(); // a refusal always says why
    }
    const QDate day = RecordDates::fromStored(text);
    if (day.isValid() && RecordDates::fromStored(RecordDates::toStored(day)) != day)
        __builtin_trap();
    return 0;
}
