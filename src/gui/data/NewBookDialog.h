#pragma once
// New-book dialog: the path of the new book and its optional password.

#include <QDialog>

class QLabel;
class QLineEdit;

class NewBookDialog : public QDialog {
    Q_OBJECT
public:
    // path "firsttime" shows the default first file.
    explicit NewBookDialog(const QString &path, QWidget *parent = nullptr);

    QString path() const { return m_path; }
    QString password() const;
    QString hint() const;

private:
    void changeClicked();
    void okClicked();

    QString m_path;
    QLabel *m_pathLabel;
    QLineEdit *m_pword;
    QLineEdit *m_pword2;
    QLineEdit *m_phint;
};
