#pragma once
// The scripted user of the book dialogs: answers OpenBookDialog, NewBookDialog,
// LoginDialog and ChangePasswordDialog from queues. Each queued attempt runs the
// same check the real dialog runs on 确定, so the messages come from the
// code under test. Records every dialog shown.

#include "data/BookFiles.h"
#include "data/FilePassword.h"

#include <QList>
#include <QStringList>
#include <optional>

class ScriptedBookDialogs : public BookDialogs {
public:
    struct NewBook {
        bool cancel = false;
        QString password;
        QString confirm;
        QString hint;
        QString changedPath; // "更改..." to this path (".vsk" added when missing)
    };
    struct Change {
        bool cancel = false;
        QString oldPassword;
        QString newPassword;
        QString confirm;
        QString hint;
    };

    QList<OpenChoice> opens;
    QList<NewBook> newBooks;
    QList<std::optional<QString>> logins; // nullopt = 取消
    QList<Change> changes;

    QStringList calls;          // "TFOpen", "TFCreateNew <path>", "TFLogin <hint>|<path>", "TFChangePword"
    QStringList loginPaths;

    static NewBook newBookAnswer(const QString &password, const QString &confirm, const QString &hint = QString())
    {
        NewBook b;
        b.password = password;
        b.confirm = confirm;
        b.hint = hint;
        return b;
    }
    static NewBook cancelNewBook()
    {
        NewBook b;
        b.cancel = true;
        return b;
    }

    OpenChoice chooseBook() override
    {
        calls << QStringLiteral("TFOpen");
        return opens.isEmpty() ? OpenChoice{} : opens.takeFirst();
    }

    NewBookChoice newBook(const QString &path) override
    {
        calls << QStringLiteral("TFCreateNew ") + path;
        NewBookChoice out;
        out.path = path == firstTimeMarker() ? defaultFirstFile() : path;
        while (!newBooks.isEmpty()) {
            const NewBook b = newBooks.takeFirst();
            if (b.cancel)
                return out;
            if (!b.changedPath.isEmpty())
                out.path = withBookExtension(b.changedPath);
            if (acceptNewBookPasswords(b.password, b.confirm)) {
                out.accepted = true;
                out.password = b.password;
                out.hint = b.hint;
                return out;
            }
        }
        return out;
    }

    bool login(const QString &hint, const QString &path, const QString &storedPword) override
    {
        calls << QStringLiteral("TFLogin ") + hint + QLatin1Char('|') + path;
        while (!logins.isEmpty()) {
            const std::optional<QString> typed = logins.takeFirst();
            if (!typed)
                return false;
            if (loginAccepts(storedPword, *typed))
                return true;
        }
        return false;
    }

    bool changePassword(Db &db) override
    {
        calls << QStringLiteral("TFChangePword");
        const StoredPassword kept = readStoredPassword(db);
        while (!changes.isEmpty()) {
            const Change c = changes.takeFirst();
            if (c.cancel)
                return false;
            if (applyPasswordChange(db, kept, c.oldPassword, c.newPassword, c.confirm, c.hint)
                == PasswordChange::Saved)
                return true;
        }
        return false;
    }
};
