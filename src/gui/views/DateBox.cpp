#include "views/DateBox.h"

#include "app/AppEnv.h"
#include "data/BookSchema.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// The lowest date stands for "empty"; no contract date is that old.
const QDate kEmpty(100, 1, 1);

// Year, month and day of bookDateFormat: where each starts and how many
// digits fill it.
constexpr int kYear = 0, kMonth = 1, kDay = 2;
constexpr int kStart[] = {0, 5, 8};
constexpr int kDigits[] = {4, 2, 2};

bool isSeparator(const QString &text)
{
    static const QString separators = u"-/.－／．"_s;
    return text.size() == 1 && separators.contains(text.at(0));
}

// True when no further digit could follow: "2" as a month, "4" as a day.
bool sectionFull(int section, const QString &typed)
{
    if (typed.size() >= kDigits[section])
        return true;
    return (section == kMonth && typed.toInt() > 1) || (section == kDay && typed.toInt() > 3);
}
} // namespace

DateBox::DateBox(QWidget *parent) : QDateEdit(parent)
{
    setDisplayFormat(bookDateFormat);
    setCalendarPopup(true);
    setMinimumDate(kEmpty);
    // Shown instead of the marker date: an empty box.
    setSpecialValueText(u" "_s);
    setDate(kEmpty);
    // A click into the text chooses where typing goes next.
    lineEdit()->installEventFilter(this);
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

void DateBox::setValue(const QDate &d)
{
    m_section = -1;
    m_typed.clear();
    setDate(d.isValid() && d > kEmpty ? d : kEmpty);
}

void DateBox::clear() { setValue(QDate()); }

bool DateBox::event(QEvent *event)
{
    // Tab and Shift+Tab leave the box; the date edit would step through
    // its sections, and keep the focus for good when the box is empty.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            QAbstractSpinBox::focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            event->accept();
            return true;
        }
    }
    return QDateEdit::event(event);
}

bool DateBox::focusNextPrevChild(bool next)
{
    // The date edit calls this to step to the next section (a typed
    // separator): that stays inside the box.
    if (!isEmpty())
        selectSection(std::clamp(currentSectionIndex() + (next ? 1 : -1), 0, kDay));
    return true;
}

void DateBox::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const QString text = event->text();
    const bool plain = !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && !isReadOnly() && text.size() == 1 && text.at(0).isDigit()) {
        typeDigit(text.at(0));
        event->accept();
        return;
    }
    if (plain && isSeparator(text)) {
        endSection();
        event->accept();
        return;
    }
    if (key == Qt::Key_Backspace && !m_typed.isEmpty()) {
        m_typed.chop(1);
        showTyped();
        event->accept();
        return;
    }
    finishTyping();
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && (mods & Qt::ControlModifier)) {
        const int section = currentSectionIndex() + (key == Qt::Key_Right ? 1 : -1);
        if (!isEmpty() && section >= 0 && section < sectionCount())
            setCurrentSectionIndex(section);
        event->accept();
        return;
    }
    if (!isReadOnly() && (key == Qt::Key_Delete || key == Qt::Key_Backspace)) {
        const QLineEdit *edit = lineEdit();
        if (isEmpty() || (edit->hasSelectedText() && edit->selectedText() == edit->text())) {
            clear();
            return;
        }
    }
    QDateEdit::keyPressEvent(event);
}

void DateBox::typeDigit(QChar digit)
{
    if (isEmpty()) {
        // Typing into an empty box starts from today, at the year.
        setDate(AppEnv::today());
        m_section = kYear;
        m_typed.clear();
    } else if (m_section < 0) {
        m_section = std::clamp(currentSectionIndex(), 0, int(kDay));
        m_typed.clear();
    }
    m_movedOn = false;
    m_typed += QChar(u'0' + digit.digitValue());
    if (!sectionFull(m_section, m_typed)) {
        showTyped();
        return;
    }
    if (!applyTyped()) {
        m_typed.chop(1); // a digit that makes no date is not taken
        showTyped();
        return;
    }
    m_typed.clear();
    if (m_section < kDay) {
        ++m_section;
        m_movedOn = true;
    }
    selectSection(m_section);
}

void DateBox::endSection()
{
    if (isEmpty())
        return;
    if (m_movedOn) {
        // The digits before it already moved on to this section.
        m_movedOn = false;
        return;
    }
    const int section = m_section >= 0 ? m_section : std::clamp(currentSectionIndex(), 0, int(kDay));
    if (!m_typed.isEmpty() && !applyTyped())
        return;
    m_typed.clear();
    m_section = std::min(section + 1, int(kDay));
    selectSection(m_section);
}

bool DateBox::applyTyped()
{
    if (m_section < 0 || m_typed.isEmpty() || isReadOnly())
        return false;
    const int n = m_typed.toInt();
    const QDate now = date();
    int y = now.year(), m = now.month(), d = now.day();
    if (m_section == kYear) {
        // "27" is 2027; three digits are no year.
        if (m_typed.size() <= 2)
            y = 2000 + n;
        else if (m_typed.size() == 4 && n >= 1000)
            y = n;
        else
            return false;
    } else if (m_section == kMonth) {
        if (n < 1 || n > 12)
            return false;
        m = n;
    } else {
        if (n < 1 || n > 31)
            return false;
        d = n;
    }
    // A day the month lacks becomes its last day, as the date edit does.
    setDate(QDate(y, m, std::min(d, QDate(y, m, 1).daysInMonth())));
    return true;
}

void DateBox::showTyped()
{
    QString text = textFromDateTime(date().startOfDay());
    int cursor = 0;
    if (m_section >= 0 && !m_typed.isEmpty()) {
        text.replace(kStart[m_section], kDigits[m_section], m_typed);
        cursor = kStart[m_section] + int(m_typed.size());
    } else if (m_section >= 0) {
        cursor = kStart[m_section];
    }
    // The spin box would read the unfinished text as a date at once.
    const QSignalBlocker blocker(lineEdit());
    lineEdit()->setText(text);
    if (m_section >= 0 && m_typed.isEmpty())
        lineEdit()->setSelection(kStart[m_section], kDigits[m_section]);
    else
        lineEdit()->setCursorPosition(cursor);
}

void DateBox::selectSection(int section)
{
    setCurrentSectionIndex(section);
    setSelectedSection(currentSection());
}

void DateBox::finishTyping()
{
    if (!m_typed.isEmpty() && !applyTyped()) {
        m_typed.clear();
        showTyped(); // the date as it was
    }
    m_section = -1;
    m_typed.clear();
    m_movedOn = false;
}

void DateBox::mousePressEvent(QMouseEvent *event)
{
    finishTyping();
    if (isEmpty())
        calendarWidget()->setSelectedDate(AppEnv::today());
    QDateEdit::mousePressEvent(event);
}

bool DateBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress)
        finishTyping();
    return QDateEdit::eventFilter(watched, event);
}

void DateBox::focusInEvent(QFocusEvent *event)
{
    finishTyping();
    QDateEdit::focusInEvent(event);
}

void DateBox::focusOutEvent(QFocusEvent *event)
{
    finishTyping();
    QDateEdit::focusOutEvent(event);
}
