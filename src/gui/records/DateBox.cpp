#include "records/DateBox.h"

#include "app/AppEnv.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {
// The lowest date stands for "empty"; no contract date is that old.
const QDate kEmpty(100, 1, 1);
} // namespace

DateBox::DateBox(QWidget *parent) : QDateEdit(parent)
{
    setDisplayFormat(u"yyyy-MM-dd"_s);
    setCalendarPopup(true);
    setMinimumDate(kEmpty);
    // Shown instead of the marker date: an empty box.
    setSpecialValueText(u" "_s);
    setDate(kEmpty);
}

QDate DateBox::value() const
{
    const QDate d = date();
    return d == kEmpty ? QDate() : d;
}

void DateBox::setValue(const QDate &d) { setDate(d.isValid() && d > kEmpty ? d : kEmpty); }

void DateBox::clear() { setDate(kEmpty); }

void DateBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        const QLineEdit *edit = lineEdit();
        if (isEmpty() || (edit->hasSelectedText() && edit->selectedText() == edit->text())) {
            clear();
            return;
        }
    }
    // Typing into an empty box starts from today rather than the marker year.
    if (isEmpty() && !event->text().isEmpty() && event->text().at(0).isDigit())
        setDate(AppEnv::today());
    QDateEdit::keyPressEvent(event);
}

void DateBox::mousePressEvent(QMouseEvent *event)
{
    if (isEmpty())
        calendarWidget()->setSelectedDate(AppEnv::today());
    QDateEdit::mousePressEvent(event);
}
