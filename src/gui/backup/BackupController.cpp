/*
 * Wires the main window's "备份数据库..." action to a modal BackupDialog and turns the due check into
 * an automatic copy, the dialog or nothing, as BackupSchedule decides from the in-memory settings.
 * Each branch of the due check ends with dueCheckDone.
 */
#include "backup/BackupController.h"

#include "app/AppState.h"
#include "backup/BackupCommands.h"
#include "backup/BackupDialog.h"
#include "app/ObjectNames.h"
#include "backup/BackupSchedule.h"

#include <QAction>

using namespace Qt::StringLiterals;

BackupController::BackupController(Db &book, QWidget *window, QObject *parent)
    : QObject(parent), m_book(book), m_window(window)
{
    // The action is parented to the controller, which deletes it; the window takes it through
    // backupAction().
    m_backup = new QAction(u"备份数据库..."_s, this);
    m_backup->setObjectName(ObjectNames::bxtmBak);
    connect(m_backup, &QAction::triggered, this, &BackupController::showDialog);
}

void BackupController::showDialog()
{
    BackupDialog dialog(m_book, m_window);
    dialog.exec();
}

void BackupController::checkDue()
{
    switch (BackupSchedule::dueAction(appState().settings)) {
    case BackupSchedule::Action::None:
        break;
    case BackupSchedule::Action::Automatic:
        // A failure is shown too, and BakCount stays, so the next start tries again.
        emit statusText(BackupCommands::autoBackupStatus(BackupCommands::autoBackup(m_book, m_window)));
        break;
    case BackupSchedule::Action::ShowDialog:
        showDialog();
        break;
    }
    // Emitted after every branch; since exec() blocks, in the ShowDialog case this comes only once
    // the dialog is closed.
    emit dueCheckDone();
}
