#pragma once
// "关于...": a borderless box centred on its parent with the program's
// name, version and the maker's addresses. Deletes itself when closed, so
// each showing reads the version anew. GUI thread only.

#include <QDialog>

class QLabel;
class QPushButton;

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget *parent = nullptr);

    QLabel *versionLabel() const { return m_version; }
    QLabel *webLink() const { return m_web; }
    QLabel *mailLink() const { return m_mail; }
    QPushButton *closeButton() const { return m_close; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_version = nullptr;
    QLabel *m_web = nullptr;
    QLabel *m_mail = nullptr;
    QPushButton *m_close = nullptr;
};
