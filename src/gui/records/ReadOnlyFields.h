#pragma once
// Turns the fields of a record form into read-only ones, for a book that
// cannot be written: text boxes, memos, date and money boxes take no
// typing but their text can still be selected and copied; a drop-down
// keeps its text and no longer changes by its list, the wheel or the
// arrow keys; buttons that fill a field are disabled.
//
// Thread-safety: GUI thread only.

#include <QObject>

class QWidget;

class ReadOnlyFields : public QObject {
    Q_OBJECT
public:
    // Every field under `panel`; the filter lives as long as the panel.
    static void apply(QWidget *panel);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ReadOnlyFields(QObject *parent) : QObject(parent) {}
};
