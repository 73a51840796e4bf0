#pragma once
// Other users' changes to the open server book: a connection of its own
// LISTENs on the book's channel (ServerSchema.h) and says which tables
// changed, a burst of statements once. Changes the book connection made
// itself are not announced: this program shows them already.
//
// Connecting runs on a thread of its own, so a slow or absent server never
// holds up the window; a lost connection is made again after a pause.
// GUI thread only (the thread that owns the watched Db).

#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <memory>

class Db;
class PgConnection;
class QSocketNotifier;

class BookChanges : public QObject {
    Q_OBJECT
public:
    // How long a burst of notices is gathered before `changed`.
    static constexpr int kGatherMs = 250;
    // The pause before a lost listening connection is made again.
    static constexpr int kRetryMs = 5000;

    explicit BookChanges(Db &book, QObject *parent = nullptr);
    ~BookChanges() override;

    // Follows the book now open on `book` when it is a server book, and
    // stops following otherwise. A writable book whose tables lack the
    // announcing triggers gets them first (quietly skipped when the role
    // may not add them).
    void start();
    void stop();
    // Whether the listening connection is up.
    bool isListening() const { return m_conn != nullptr; }

signals:
    // Tables (lower case) other connections changed. Empty once the
    // listening connection is up, first or again: anything may have changed
    // before it listened.
    void changed(const QSet<QString> &tables);
    // The listening connection is up (again).
    void listening();

private:
    void connectNow();
    void adopt(quint64 generation, std::shared_ptr<PgConnection> conn);
    void readNotices();
    void dropConnection();

    Db &m_book;
    QThreadPool m_pool;
    std::shared_ptr<PgConnection> m_conn;
    QSocketNotifier *m_notifier = nullptr;
    QString m_address;
    bool m_mayAddTriggers = false;
    quint64 m_generation = 0;
    QSet<QString> m_pending;
    QTimer m_gather;
    QTimer m_retry;
};
