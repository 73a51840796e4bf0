#include "records/AmountParser.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
const QChar kYuan(0xFFE5);

// What a Chinese input method types becomes its plain form: full-width
// digits, point, comma and minus; both yuan signs become ￥, every blank a space.
QString normalised(const QString &text)
{
    QString t;
    t.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0xFF10 && u <= 0xFF19)
            t += QChar(u'0' + (u - 0xFF10));
        else if (u == 0xFF0E)
            t += u'.';
        else if (u == 0xFF0C)
            t += u',';
        else if (u == 0xFF0D || u == 0x2212)
            t += u'-';
        else if (u == 0x00A5)
            t += kYuan;
        else if (c.isSpace())
            t += u' ';
        else
            t += c;
    }
    return t.trimmed();
}

bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The number read with `decimal` as the decimal separator and `group` (or a
// blank) between groups of three digits before it; nullopt when the text is
// not written that way.
std::optional<double> readAs(const QString &body, QChar decimal, QChar group)
{
    const qsizetype at = body.indexOf(decimal);
    const QString whole = at < 0 ? body : body.left(at);
    const QString fraction = at < 0 ? QString() : body.mid(at + 1);
    if ((whole.isEmpty() && fraction.isEmpty()) || !allDigits(fraction))
        return std::nullopt;
    QString w = whole;
    w.replace(group, u' ');
    const QStringList parts = w.split(u' ');
    if (parts.size() > 1) {
        // A grouped number: 1 to 3 leading digits (no leading zero), then threes.
        const QString &first = parts.first();
        if (first.isEmpty() || first.size() > 3 || first.startsWith(u'0') || !allDigits(first))
            return std::nullopt;
        for (qsizetype i = 1; i < parts.size(); ++i)
            if (parts.at(i).size() != 3 || !allDigits(parts.at(i)))
                return std::nullopt;
    } else if (!allDigits(whole)) {
        return std::nullopt;
    }
    bool ok = false;
    const double v = QLocale::c().toDouble(parts.join(QString()) + u'.' + fraction + u'0', &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}
} // namespace

AmountParser::Result AmountParser::parse(const QString &text, const QLocale &locale, const QString &field)
{
    Result r;
    QString t = normalised(text);
    if (t.isEmpty()) {
        r.ok = true;
        return r;
    }
    const QString name = field.isEmpty() ? u"金额"_s : field;
    const QString invalid = u"%1不是一个有效的数字：“%2”。请输入数字，例如 1234.56。"_s.arg(name, text);

    // One minus sign, before or after the yuan sign (the box shows "￥-1.00").
    bool negative = false;
    auto takeMinus = [&] {
        if (!negative && t.startsWith(u'-')) {
            negative = true;
            t = t.mid(1).trimmed();
        }
    };
    takeMinus();
    if (t.startsWith(kYuan))
        t = t.mid(1).trimmed();
    takeMinus();

    // The locale's form and the plain point form; text they read
    // differently has no single meaning and is refused.
    QList<double> readings;
    auto tryForm = [&](const QString &decimal, const QString &group) {
        if (decimal.size() != 1 || group.size() > 1)
            return;
        const QChar g = group.isEmpty() ? QChar(u' ') : group.at(0);
        if (const std::optional<double> v = readAs(t, decimal.at(0), g.isSpace() ? QChar(u' ') : g))
            if (!readings.contains(*v))
                readings << *v;
    };
    tryForm(locale.decimalPoint(), locale.groupSeparator());
    tryForm(u"."_s, u","_s);
    if (readings.size() > 1) {
        r.error = u"%1“%2”的分隔符不止一种读法。请只用小数点，不用千位分隔符，例如 1234.56。"_s.arg(name, text);
        return r;
    }
    if (readings.isEmpty()) {
        r.error = invalid;
        return r;
    }
    r.ok = true;
    r.value = negative ? -readings.first() : readings.first();
    return r;
}
