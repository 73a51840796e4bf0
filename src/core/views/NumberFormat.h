#pragma once
// The numeric display pattern of footer summaries and money cells
// (VIEWCFG.FFormat), e.g. "￥,0.00;￥-,0.00".
//
// Up to two sections separated by ";": the first for positive values and
// zero, the second for negative values, applied to the absolute value (so
// its own "-" is the only minus sign). "0" is a digit that is always
// written, "." the decimal point, a "," anywhere in a section switches on
// thousands separators, every other character is copied. With one section a
// negative value gets a leading "-".
//
// Thread-safety: pure functions; any thread.

#include <QString>

QString formatNumber(double value, const QString &pattern);

// The money format of the seed rows and of currency cells.
inline QString moneyPattern() { return QStringLiteral("￥,0.00;￥-,0.00"); }

// A number as the grid shows a plain numeric cell: integers without a
// decimal point, others in the shortest exact form.
QString plainNumberText(double value);
