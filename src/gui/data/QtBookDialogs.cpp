#include "data/QtBookDialogs.h"

#include "data/ChangePasswordDialog.h"
#include "data/NewBookDialog.h"
#include "data/LoginDialog.h"
#include "data/OpenBookDialog.h"
#include "data/ServerBookDialog.h"

QtBookDialogs::QtBookDialogs(QWidget *parent) : m_parent(parent) {}

OpenChoice QtBookDialogs::chooseBook()
{
    // Centred on the desktop: no parent window.
    ::OpenBookDialog dlg;
    OpenChoice choice;
    if (dlg.exec() != QDialog::Accepted)
        return choice;
    if (dlg.isServerBook()) {
        choice.kind = OpenChoice::ConnectServer;
        return choice;
    }
    choice.kind = dlg.isNewFile() ? OpenChoice::CreateNew : OpenChoice::OpenExisting;
    choice.path = dlg.path();
    return choice;
}

NewBookChoice QtBookDialogs::newBook(const QString &path)
{
    ::NewBookDialog dlg(path, m_parent);
    NewBookChoice choice;
    choice.accepted = dlg.exec() == QDialog::Accepted;
    choice.path = dlg.path();
    choice.password = dlg.password();
    choice.hint = dlg.hint();
    return choice;
}

bool QtBookDialogs::login(const QString &hint, const QString &path, const QString &storedPword)
{
    ::LoginDialog dlg(hint, path, storedPword);
    return dlg.exec() == QDialog::Accepted;
}

bool QtBookDialogs::changePassword(Db &db)
{
    ::ChangePasswordDialog dlg(db, m_parent);
    return dlg.exec() == QDialog::Accepted;
}

ServerBookChoice QtBookDialogs::connectServer(const ServerBookChoice &initial)
{
    ::ServerBookDialog dlg(initial, m_parent);
    if (dlg.exec() != QDialog::Accepted)
        return {};
    ServerBookChoice c = dlg.choice();
    c.accepted = true;
    return c;
}
