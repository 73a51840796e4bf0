#pragma once
// Change or remove the password of the open book.

#include "data/FilePassword.h"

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
    QLineEdit *m_old;
    QLineEdit *m_new1;
    QLineEdit *m_new2;
    QLineEdit *m_hint;
};
