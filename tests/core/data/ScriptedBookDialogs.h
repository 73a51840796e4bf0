#pragma once
// The scripted user of the book dialogs: answers TFOpen, TFCreateNew,
// TFLogin and TFChangePword from queues. Each queued attempt runs the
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

    static NewBook newBook(const QString &password, const QString &confirm, const QString &hint = QString())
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

    OpenChoice TFOpen() override
    {
        calls << QStringLiteral("TFOpen");
        return opens.isEmpty() ? OpenChoice{} : opens.takeFirst();
    }

    NewBookChoice TFCreateNew(const QString &path) override
    {
        calls << QStringLiteral("TFCreateNew ") + path;
        NewBookChoice out;
        out.path = path == FirstTimeMarker() ? DefaultFirstFile() : path;
        while (!newBooks.isEmpty()) {
            const NewBook b = newBooks.takeFirst();
            if (b.cancel)
                return out;
            if (!b.changedPath.isEmpty())
                out.path = WithBookExtension(b.changedPath);
            if (AcceptNewBookPasswords(b.password, b.confirm)) {
                out.accepted = true;
                out.password = b.password;
                out.hint = b.hint;
                return out;
            }
        }
        return out;
    }

    bool TFLogin(const QString &hint, const QString &path, const QString &storedPword) override
    {
        calls << QStringLiteral("TFLogin ") + hint + QLatin1Char('|') + path;
        while (!logins.isEmpty()) {
            const std::optional<QString> typed = logins.takeFirst();
            if (!typed)
                return false;
            if (LoginAccepts(storedPword, *typed))
                return true;
        }
        return false;
    }

    bool TFChangePword(Db &db) override
    {
        calls << QStringLiteral("TFChangePword");
        const StoredPassword kept = ReadStoredPassword(db);
        while (!changes.isEmpty()) {
            const Change c = changes.takeFirst();
            if (c.cancel)
                return false;
            if (ApplyPasswordChange(db, kept, c.oldPassword, c.newPassword, c.confirm, c.hint)
                == PasswordChange::Saved)
                return true;
        }
        return false;
    }
};
