#pragma once
// "备份": the backup folder, the interval in counted days, automatic
// backups, and a backup made now. Folder changes from the "更改..." menu
// are in memory at once; "应用参数" (also the first step of "开始备份")
// writes the three settings to Config.ini. GUI thread only.

#include <QDialog>

class Db;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;

class BackupDialog : public QDialog {
    Q_OBJECT
public:
    // `book`: the open book's connection on this thread.
    explicit BackupDialog(Db &book, QWidget *parent = nullptr);

    QMenu *folderMenu() const { return m_menu; }

private:
    void setFolder(const QString &bakPath);
    void apply();
    void startBackup();

    Db &m_book;
    QLineEdit *m_path;
    QPushButton *m_showFolder;
    QPushButton *m_change;
    QSpinBox *m_days;
    QCheckBox *m_auto;
    QPushButton *m_apply;
    QPushButton *m_start;
    QPushButton *m_close;
    QMenu *m_menu;
};
