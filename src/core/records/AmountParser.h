#pragma once
// Reading an amount typed into a money box. Accepted: the locale's form
// (its decimal separator, its group separator between groups of three
// digits) and the plain point form ("1,234.56" or "1234.56"), with a
// leading yuan sign, blanks and one minus sign (also after the yuan sign,
// as the box shows it). Full-width digits, point and comma, as a Chinese
// input method types them, count as their plain forms. An empty text is no
// amount. Text the two forms read differently ("1.234" where the point
// groups thousands) and anything else is refused with a message, never
// read as 0.
//
// Thread-safety: pure functions; any thread.

#include <QLocale>
#include <QString>
#include <optional>

class AmountParser {
public:
    struct Result {
        bool ok = false;
        std::optional<double> value; // empty for an empty text
        QString error;               // set when !ok
    };

    // `field` names the box in the message ("合同金额").
    static Result parse(const QString &text, const QLocale &locale = QLocale(), const QString &field = QString());
};
