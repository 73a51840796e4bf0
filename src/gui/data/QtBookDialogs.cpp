#include "data/QtBookDialogs.h"

#include "data/TFChangePword.h"
#include "data/TFCreateNew.h"
#include "data/TFLogin.h"
#include "data/TFOpen.h"

QtBookDialogs::QtBookDialogs(QWidget *parent) : m_parent(parent) {}

OpenChoice QtBookDialogs::TFOpen()
{
    // Centred on the desktop: no parent window.
    ::TFOpen dlg;
    OpenChoice choice;
    if (dlg.exec() != QDialog::Accepted)
        return choice;
    choice.kind = dlg.isNewFile() ? OpenChoice::CreateNew : OpenChoice::OpenExisting;
    choice.path = dlg.path();
    return choice;
}

NewBookChoice QtBookDialogs::TFCreateNew(const QString &path)
{
    ::TFCreateNew dlg(path, m_parent);
    NewBookChoice choice;
    choice.accepted = dlg.exec() == QDialog::Accepted;
    choice.path = dlg.path();
    choice.password = dlg.password();
    choice.hint = dlg.hint();
    return choice;
}

bool QtBookDialogs::TFLogin(const QString &hint, const QString &path, const QString &storedPword)
{
    ::TFLogin dlg(hint, path, storedPword);
    return dlg.exec() == QDialog::Accepted;
}

bool QtBookDialogs::TFChangePword(Db &db)
{
    ::TFChangePword dlg(db, m_parent);
    return dlg.exec() == QDialog::Accepted;
}
