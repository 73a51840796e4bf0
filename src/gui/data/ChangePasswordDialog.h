#pragma once
// Change or remove the password of the open book. When the stored password
// cannot be read, nothing is changed: the old password could not be checked.

#include "data/books/FilePassword.h"

#include <QDialog>

class Db;
class QLineEdit;

class ChangePasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChangePasswordDialog(Db &db, QWidget *parent = nullptr);

private:
    void okClicked();

    Db &m_db;
    StoredPassword m_kept;
    QString m_readError; // why the stored password could not be read
    QLineEdit *m_old;
    QLineEdit *m_new1;
    QLineEdit *m_new2;
    QLineEdit *m_hint;
};
