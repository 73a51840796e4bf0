#pragma once
// A date box that can be empty: an empty box is a null date (stored as
// NULL). Delete or Backspace over the whole text empties it; the calendar
// opens on today when the box is empty.
//
// Typing: digits fill the year, month and day in turn, starting at the
// section under the cursor (at the year in an empty box, which starts from
// today). A section moves on by itself once full ("2027", "02", or a "2"
// that no second digit could follow), so "2027-02-28", "2027/2/28" and
// "20270228" all give the same date; a separator ("-", "/", ".") ends a
// section and steps to the next one and never leaves the box. Tab and
// Shift+Tab always go to the next and previous field; Ctrl+Left/Right and
// the arrow keys move between the sections.
//
// Thread-safety: GUI thread only.

#include <QDateEdit>

class DateBox : public QDateEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget *parent = nullptr);

    // Null when empty.
    QDate value() const;
    // A null date empties the box.
    void setValue(const QDate &date);
    bool isEmpty() const { return !value().isValid(); }

public slots:
    void clear() override;

protected:
    bool event(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void typeDigit(QChar digit);
    void endSection();
    // Writes what was typed into the section into the date; false when it
    // makes no date.
    bool applyTyped();
    void showTyped();
    void selectSection(int section);
    // Keeps what was typed into an unfinished section, as leaving it would.
    void finishTyping();

    int m_section = -1;      // the section being typed into, -1 when none
    QString m_typed;         // its digits so far
    bool m_movedOn = false;  // the last digit filled a section and moved on
};
