#pragma once
// The backup commands of the main window: "备份数据库..." and the due
// check that tmrBak runs once after start-up. GUI thread only.

#include <QObject>

class Db;
class QAction;
class QWidget;

class BackupController : public QObject {
    Q_OBJECT
public:
    // `book`: the GUI thread's connection; `window` parents the dialog.
    BackupController(Db &book, QWidget *window, QObject *parent = nullptr);

    // "备份数据库...".
    QAction *backupAction() const { return m_backup; }
    void showDialog();

public slots:
    // tmrBak: an automatic copy or the dialog when a backup is due.
    void checkDue();

signals:
    // The text for the status bar's path panel after an automatic backup.
    void statusText(const QString &text);
    // The due check is over; the association check runs next.
    void dueCheckDone();

private:
    Db &m_book;
    QWidget *m_window;
    QAction *m_backup;
};
