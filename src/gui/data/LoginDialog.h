#pragma once
// Password prompt of a book; closes with OK only on the right password.

#include <QDialog>

class QLineEdit;

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    LoginDialog(const QString &hint, const QString &path, const QString &storedPword, QWidget *parent = nullptr);

private:
    void okClicked();

    QString m_stored;
    QLineEdit *m_edit;
};
