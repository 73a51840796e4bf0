#include "records/MoneyBox.h"

#include "views/NumberFormat.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {
// Every digit, no thousands separators: what the user edits.
QString plainText(const std::optional<double> &value)
{
    if (!value)
        return QString();
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(*value, 'f', QLocale::FloatingPointShortest);
}
} // namespace

MoneyBox::MoneyBox(const QString &field, QWidget *parent) : QLineEdit(parent), m_field(field)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    showFormatted();
}

AmountParser::Result MoneyBox::amount() const
{
    if (!changed()) {
        AmountParser::Result r;
        r.ok = true;
        r.value = m_value;
        return r;
    }
    return AmountParser::parse(text(), QLocale(), m_field);
}

void MoneyBox::setAmount(const std::optional<double> &value)
{
    m_value = value;
    if (hasFocus())
        display(plainText(value));
    else
        showFormatted();
}

void MoneyBox::display(const QString &text)
{
    setText(text);
    m_shown = text;
}

void MoneyBox::showFormatted() { display(m_value ? formatNumber(*m_value, moneyPattern()) : QString()); }

void MoneyBox::focusInEvent(QFocusEvent *event)
{
    // Every digit for editing; the shown form rounds to two decimals.
    if (!changed())
        display(plainText(m_value));
    QLineEdit::focusInEvent(event);
}

void MoneyBox::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (!changed()) {
        showFormatted();
        return;
    }
    const AmountParser::Result r = AmountParser::parse(text(), QLocale(), m_field);
    // Text that is no number stays as typed; the save reports it.
    if (r.ok) {
        m_value = r.value;
        showFormatted();
    }
}
