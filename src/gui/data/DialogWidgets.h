#pragma once
// Widgets the book dialogs build alike: named labels and edits, the
// dark red path line, and the 确定/取消 row.

#include <QString>

struct PasswordCheck;
class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent);

// `secret` hides what is typed.
QLineEdit *makeEdit(const QString &name, bool secret, QWidget *parent);

// The path of a book, wrapped to a fixed width in a smaller dark red type.
QLabel *makePathLabel(const QString &name, const QString &path, QWidget *parent);

// 确定 (Button1, the default) and 取消 (Button2, which rejects the dialog),
// right-aligned in a row. The dialog connects 确定 itself.
struct OkCancelRow {
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    QHBoxLayout *layout = nullptr;
};
OkCancelRow makeOkCancelRow(QDialog *dialog);

// Says a password check's notice, if any; true when the dialog may close.
bool tellPasswordCheck(const PasswordCheck &check);
