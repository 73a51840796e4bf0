#include "records/AmountParser.h"

#include <cmath>

using namespace Qt::StringLiterals;

AmountParser::Result AmountParser::parse(const QString &text, const QLocale &locale, const QString &field)
{
    Result r;
    QString t = text;
    t.remove(u' ');
    t.remove(QChar(0x00A0));
    t.remove(QChar(0x202F));
    if (t.isEmpty()) {
        r.ok = true;
        return r;
    }
    bool negative = false;
    auto takeMinus = [&] {
        if (t.startsWith(u'-') || t.startsWith(QChar(0x2212))) {
            negative = !negative;
            t.remove(0, 1);
        }
    };
    takeMinus();
    if (t.startsWith(QChar(0xFFE5)) || t.startsWith(QChar(0x00A5)))
        t.remove(0, 1);
    takeMinus();

    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    // A point always works as the decimal point; the locale's separator too.
    if (decimal != u"."_s) {
        if (!group.isEmpty() && group != u"."_s)
            t.remove(group);
        t.replace(decimal, u"."_s);
    } else if (!group.isEmpty()) {
        t.remove(group);
    }

    bool ok = false;
    double v = 0;
    // Digits, one point, an optional exponent; no signs left inside.
    if (!t.isEmpty() && !t.contains(u'-') && !t.contains(u'+')) {
        v = QLocale::c().toDouble(t, &ok);
        if (ok && !std::isfinite(v))
            ok = false;
    }
    if (!ok) {
        const QString name = field.isEmpty() ? u"金额"_s : field;
        r.error = u"%1不是一个有效的数字：“%2”。请输入数字，例如 1234.56。"_s.arg(name, text);
        return r;
    }
    r.ok = true;
    r.value = negative ? -v : v;
    return r;
}
