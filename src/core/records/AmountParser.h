#pragma once
// Reading an amount typed into a money box. Accepted: the locale's decimal
// separator or a point, the locale's thousands separator, a leading yuan
// sign, blanks and a minus sign (also after the yuan sign, as the box shows
// it). An empty text is no amount. Anything else is refused with a message,
// never read as 0.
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
