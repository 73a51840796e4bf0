#pragma once
// Start dialog: open an existing book, name a new one, connect to a server
// book, or quit.

#include <QDialog>

class OpenBookDialog : public QDialog {
    Q_OBJECT
public:
    explicit OpenBookDialog(QWidget *parent = nullptr);

    QString path() const { return m_path; }
    bool isNewFile() const { return m_newFile; }
    // Accepted with "连接服务器账本...": the caller asks for the server.
    bool isServerBook() const { return m_serverBook; }

private:
    void openClicked();
    void newClicked();

    QString m_path;
    bool m_newFile = false;
    bool m_serverBook = false;
};
