#pragma once
// Start dialog: open an existing book, name a new one, or quit.

#include <QDialog>

class OpenBookDialog : public QDialog {
    Q_OBJECT
public:
    explicit OpenBookDialog(QWidget *parent = nullptr);

    QString path() const { return m_path; }
    bool isNewFile() const { return m_newFile; }

private:
    void openClicked();
    void newClicked();

    QString m_path;
    bool m_newFile = false;
};
