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
    // The date the box shows, however its text got there: text set from
    // outside (an assistive tool, a paste) that the box could not take as
    // a date is read here rather than leaving the previous date behind.
    const QString shown = lineEdit()->text().trimmed();
    if (shown.isEmpty())
        return QDate();
    const QDate d = date();
    if (shown != textFromDateTime(d.startOfDay()).trimmed()) {
        const QDate typed = QDate::fromString(shown, displayFormat());
        if (typed.isValid())
            return typed;
    }
    return d == kEmpty ? QDate() : d;
}

void DateBox::setValue(const QDate &d) { setDate(d.isValid() && d > kEmpty ? d : kEmpty); }

void DateBox::clear() { setDate(kEmpty); }

bool DateBox::focusNextPrevChild(bool next)
{
    // The date edit would move through its sections here, and keep the
    // focus for good when the box is empty.
    return QAbstractSpinBox::focusNextPrevChild(next);
}

void DateBox::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        focusNextPrevChild(key == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
        event->accept();
        return;
    }
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && (mods & Qt::ControlModifier)) {
        const int section = currentSectionIndex() + (key == Qt::Key_Right ? 1 : -1);
        if (!isEmpty() && section >= 0 && section < sectionCount())
            setCurrentSectionIndex(section);
        event->accept();
        return;
    }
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
