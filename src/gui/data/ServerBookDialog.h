#pragma once
// "连接服务器账本...": where the shared contract book is kept on a
// PostgreSQL server. The password is not remembered; ~/.pgpass may hold it.

#include "data/books/BookFiles.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

class ServerBookDialog : public QDialog {
    Q_OBJECT
public:
    explicit ServerBookDialog(const ServerBookChoice &initial, QWidget *parent = nullptr);

    // The fields as typed (accepted is left false: exec() tells).
    ServerBookChoice choice() const;

private:
    void connectClicked();

    QLineEdit *m_service;
    QLineEdit *m_host;
    QLineEdit *m_port;
    QLineEdit *m_database;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QComboBox *m_sslMode;
};
