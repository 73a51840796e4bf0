#pragma once
// A date box that can be empty: an empty box is a null date (stored as
// NULL). Delete or Backspace over the whole text empties it; the calendar
// opens on today when the box is empty. Tab and Shift+Tab always go to the
// next and previous field; the year, month and day are reached with the
// arrow keys (Ctrl+Left/Right jump between them). GUI thread only.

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
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};
