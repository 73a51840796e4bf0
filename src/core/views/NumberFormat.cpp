/*
 * Formats a double through a small pattern language and gives the grid's plain text for numbers.
 * formatNumber picks the positive or negative section and turns a negative value that would round
 * to zero into a formatted zero. It then hands the absolute value to formatSection. That function
 * rounds with QString::number, pads and groups the integer digits, then walks the section,
 * replacing its 0 placeholders with digits and copying every other character.
 */
#include "views/NumberFormat.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Inserts a comma wherever the number of digits left to write is a multiple of three, so 1234567
// becomes 1,234,567.
QString groupThousands(const QString &digits)
{
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += digits.at(i);
    }
    return out;
}

// With ",0.00" and 1234.5 there is one integer zero and two decimals, so fixed is 1234.50. The
// integer digits become 1,234 and are written at the first 0, then the point and the digits 5 and
// 0 fill the two fraction zeros, giving 1,234.50. All integer digits go at the first 0, and any
// later integer zeros are skipped.
QString formatSection(double absValue, QStringView section)
{
    const qsizetype point = section.indexOf(u'.');
    const QStringView intPart = point < 0 ? section : section.left(point);
    const QStringView fracPart = point < 0 ? QStringView() : section.mid(point + 1);
    const int intZeros = int(intPart.count(u'0'));
    const int decimals = int(fracPart.count(u'0'));
    const bool thousands = section.contains(u',');

    const QString fixed = QString::number(absValue, 'f', decimals);
    const qsizetype dot = fixed.indexOf(u'.');
    QString intDigits = dot < 0 ? fixed : fixed.left(dot);
    const QString fracDigits = dot < 0 ? QString() : fixed.mid(dot + 1);
    // A pattern with no integer zeros, such as ".00", writes 0.5 as .50 rather than 0.50.
    if (intDigits == u"0"_s && intZeros == 0)
        intDigits.clear();
    while (intDigits.size() < intZeros)
        intDigits.prepend(u'0');
    if (thousands)
        intDigits = groupThousands(intDigits);

    QString out;
    bool intWritten = false;
    for (QChar ch : intPart) {
        if (ch == u'0') {
            if (!intWritten) {
                out += intDigits;
                intWritten = true;
            }
        } else if (ch != u',') {
            out += ch;
        }
    }
    if (point < 0)
        return out;
    if (!intWritten)
        out += intDigits;
    if (decimals > 0)
        out += u'.';
    int next = 0;
    for (QChar ch : fracPart) {
        if (ch == u'0') {
            if (next < fracDigits.size())
                out += fracDigits.at(next);
            ++next;
        } else if (ch != u',') {
            out += ch;
        }
    }
    return out;
}

int decimalsOf(QStringView section)
{
    const qsizetype point = section.indexOf(u'.');
    return point < 0 ? 0 : int(section.mid(point + 1).count(u'0'));
}

bool roundsToZero(double absValue, int decimals)
{
    // Keeps negatives that display as zero from getting a minus: -0.004 with two decimals rounds
    // to 0 and comes out through the positive section as 0.00.
    return std::round(absValue * std::pow(10.0, decimals)) == 0.0;
}
} // namespace

QString formatNumber(double value, const QString &pattern)
{
    if (pattern.isEmpty())
        return plainNumberText(value);
    if (!std::isfinite(value))
        return plainNumberText(value);
    const qsizetype semi = pattern.indexOf(u';');
    const QStringView positive = semi < 0 ? QStringView(pattern) : QStringView(pattern).left(semi);
    QStringView negative;
    if (semi >= 0) {
        negative = QStringView(pattern).mid(semi + 1);
        // Any third section is ignored.
        const qsizetype more = negative.indexOf(u';');
        if (more >= 0)
            negative = negative.left(more);
    }
    if (value >= 0)
        return formatSection(value, positive);
    const double absValue = -value;
    if (!negative.isEmpty()) {
        if (roundsToZero(absValue, decimalsOf(negative)))
            return formatSection(0.0, positive);
        return formatSection(absValue, negative);
    }
    if (roundsToZero(absValue, decimalsOf(positive)))
        return formatSection(0.0, positive);
    return u'-' + formatSection(absValue, positive);
}

QString plainNumberText(double value)
{
    // Whole numbers below 1e15 in magnitude print through qint64, so 3.0 gives 3. Other values use
    // the shortest round-trip form, so 0.1 stays 0.1.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}
