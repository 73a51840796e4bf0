#pragma once
// The scripted user of the book dialogs: answers OpenBookDialog, NewBookDialog,
// LoginDialog and ChangePasswordDialog from queues. Each queued attempt runs the
// same check the real dialog runs on 确定, so the messages come from the
// code under test. Records every dialog shown.

#include "data/books/BookFiles.h"
#include "app/Prompts.h"
#include "data/books/FilePassword.h"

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
    QList<ServerBookChoice> servers; // accepted is the answer; nothing queued = 取消
    QList<ServerBookChoice> serverInitials;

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
            if (tell(checkNewBookPasswords(b.password, b.confirm))) {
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
            if (tell(checkLogin(storedPword, *typed)))
                return true;
        }
        return false;
    }

    ServerBookChoice connectServer(const ServerBookChoice &initial) override
    {
        calls << QStringLiteral("TFServer");
        serverInitials << initial;
        return servers.isEmpty() ? ServerBookChoice{} : servers.takeFirst();
    }

    bool changePassword(Db &db) override
    {
        calls << QStringLiteral("TFChangePword");
        const StoredPassword kept = readStoredPassword(db);
        while (!changes.isEmpty()) {
            const Change c = changes.takeFirst();
            if (c.cancel)
                return false;
            const PasswordChangeResult r =
                applyPasswordChange(db, kept, c.oldPassword, c.newPassword, c.confirm, c.hint);
            if (r.outcome == PasswordChange::Saved)
                return true;
            if (r.outcome == PasswordChange::Failed)
                Prompts::current().error(r.message);
            else
                Prompts::current().inform(r.message);
        }
        return false;
    }

private:
    // As the real dialogs do: say the notice, close when accepted.
    static bool tell(const PasswordCheck &check)
    {
        if (!check.notice.isEmpty())
            Prompts::current().inform(check.notice);
        return check.accepted;
    }
};
