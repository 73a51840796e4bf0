#pragma once
// A money box: shows its amount as "￥,0.00;￥-,0.00" and keeps every digit
// of it. While focused it shows the plain number for editing. Text that
// differs from what the box itself last showed, however it got there (typed,
// pasted, or set by an assistive tool), is read when the box loses the
// focus or when the form asks for the value. GUI thread only.

#include "records/AmountParser.h"

#include <QLineEdit>
#include <optional>

class MoneyBox : public QLineEdit {
    Q_OBJECT
public:
    // `field` names the box in error messages ("合同金额").
    explicit MoneyBox(const QString &field, QWidget *parent = nullptr);

    // The amount, reading any text typed since; !ok with a message when the
    // text is not a number. An empty box gives ok without a value.
    AmountParser::Result amount() const;
    void setAmount(const std::optional<double> &value);
    // True when the box holds no text at all (an erased amount).
    bool isBlank() const { return text().trimmed().isEmpty(); }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showFormatted();
    void display(const QString &text);
    bool changed() const { return text() != m_shown; }

    QString m_field;
    std::optional<double> m_value;
    QString m_shown; // the text the box last set for m_value
};
