#include "data/BookCopyCommand.h"

#include "app/Prompts.h"
#include "data/books/BookFiles.h"
#include "data/books/CopyBookCommand.h"
#include "data/Db.h"
#include "data/books/FilePassword.h"
#include "data/server/ServerAddress.h"
#include "data/server/ServerPasswords.h"
#include "notify/BackgroundTask.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSemaphore>
#include <QTextStream>
#include <QUuid>
#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {
const QString kCaption = u"复制账本"_s;
// How often the copy's cancel is sent again until the copy has ended.
constexpr int kCancelRepeatMs = 200;

// The address with a name of its own for the copy's connection, by which 取消
// finds it on the server; a password typed for the address goes with it.
QString taggedAddress(const QString &address, const QString &tag)
{
    bool ok = false;
    QList<std::pair<QString, QString>> settings = ServerAddress::settingsOf(address, &ok);
    if (!ok)
        return address;
    settings.append({u"application_name"_s, tag});
    const QString tagged = ServerAddress::conninfoOf(settings);
    const QString password = ServerPasswords::remembered(address);
    if (!password.isEmpty())
        ServerPasswords::remember(tagged, password);
    return tagged;
}

// Once 取消 is pressed, stops the statement the copy's server connection
// runs, from a connection of its own, again and again until the copy ends
// (a statement's cancel reaches only the one running at that moment).
class ServerCanceller {
public:
    ServerCanceller(BackgroundTask::Control &control, const QString &address, const QString &tag) : m_control(control)
    {
        control.setInterrupt([this] { m_pressed.release(); });
        m_thread = std::thread([this, address, tag] {
            std::optional<Db> conn;
            while (!m_done) {
                if (!m_pressed.tryAcquire(1, kCancelRepeatMs))
                    continue;
                try {
                    if (!conn) {
                        conn.emplace();
                        conn->open(address);
                    }
                    cancelNamedCopy(*conn, tag);
                } catch (const DbError &) {
                    conn.reset();
                }
            }
        });
    }
    ~ServerCanceller()
    {
        m_control.setInterrupt({});
        m_done = true;
        m_thread.join();
    }
    ServerCanceller(const ServerCanceller &) = delete;
    ServerCanceller &operator=(const ServerCanceller &) = delete;

private:
    BackgroundTask::Control &m_control;
    QSemaphore m_pressed;
    std::atomic_bool m_done{false};
    std::thread m_thread;
};

// Where the copy goes: an empty database on a server for a file book, a
// new file for a server book. Empty when the user chose none.
QString chooseTarget(Db &book, BookDialogs &dialogs)
{
    if (!book.isLocalFile()) {
        const QString suggested
            = QDir(QDir::homePath()).filePath(ServerAddress::bookTitle(book.path()).section(u'@', 0, 0) + u".vsk"_s);
        const QString path = Prompts::current().saveFile(kCaption, suggested, bookFileFilter(), u"vsk"_s);
        return path.isEmpty() ? QString() : withBookExtension(path);
    }
    const ServerBookChoice chosen = dialogs.connectServer(defaultServerChoice());
    if (!chosen.accepted)
        return {};
    const QString address = serverAddressOf(chosen);
    ServerPasswords::remember(address, chosen.password);
    return address;
}
} // namespace

bool BookCopyCommand::run(Db &book, BookDialogs &dialogs, QWidget *parent)
{
    if (!book.isOpen())
        return false;
    Prompts &prompts = Prompts::current();
    const QString source = book.path();
    // A protected file book is opened again by the copy: its password once more.
    QByteArray input;
    if (book.isLocalFile()) {
        try {
            if (readStoredPassword(book).isSet()) {
                const std::optional<QString> typed
                    = prompts.inputText(kCaption, u"请输入合同数据库的密码："_s, QString(), true);
                if (!typed)
                    return false;
                input = typed->toUtf8() + '\n';
            }
        } catch (const DbError &e) {
            prompts.fail(u"无法复制账本。"_s, e.message(), kCaption);
            return false;
        }
    }
    const QString target = chooseTarget(book, dialogs);
    if (target.isEmpty())
        return false;
    const QString server = !book.isLocalFile() ? source : target;
    const QString tag = u"veskcont-copy-%1"_s.arg(QUuid::createUuid().toString(QUuid::Id128));
    const QString tagged = taggedAddress(server, tag);
    QStringList args{!book.isLocalFile() ? tagged : source, !book.isLocalFile() ? target : tagged};
    if (!input.isEmpty())
        args << u"--password-stdin"_s;

    int code = 1;
    QString out;
    QString err;
    const bool cancelled
        = BackgroundTask::run(parent, kCaption, u"正在复制账本..."_s, [&](BackgroundTask::Control &control) {
              ServerCanceller canceller(control, server, tag);
              QBuffer in(&input);
              in.open(QIODevice::ReadOnly);
              QTextStream outStream(&out);
              QTextStream errStream(&err);
              code = runCopyBook(args, in, outStream, errStream);
          });
    // The messages name the server as the user chose it.
    out.replace(ServerAddress::displayName(tagged), ServerAddress::displayName(server));
    err.replace(ServerAddress::displayName(tagged), ServerAddress::displayName(server));
    if (code == 0) {
        prompts.inform(out.trimmed(), kCaption);
        return true;
    }
    if (cancelled) {
        prompts.inform(u"复制已取消，没有留下复制的账本。"_s, kCaption);
        return false;
    }
    prompts.fail(u"复制账本失败。"_s, err.trimmed(), kCaption);
    return false;
}
