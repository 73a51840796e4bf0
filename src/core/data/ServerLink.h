#pragma once
// Keeps the open server book connected. A connection found gone (a
// statement failed for it, or the server closed it while the window was
// idle) is made again on a worker thread, with growing pauses, and taken
// into the book's Db: the stores' statements, and an open form's typed
// work, carry on where they were. A file book is never watched.
// GUI thread only (the thread that owns the book's Db).

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

class Db;
class QSocketNotifier;

class ServerLink : public QObject {
    Q_OBJECT
public:
    // The pause before the first attempt, doubled after each failed one up
    // to the longest: a server back from a restart is found within half a
    // second. An attempt towards a stopped server is refused at once and
    // costs it nothing; one towards a dead link waits for connect_timeout,
    // and the next one starts only after it.
    static constexpr int kFirstPauseMs = 100;
    static constexpr int kLongestPauseMs = 500;

    explicit ServerLink(Db &book, QObject *parent = nullptr);
    ~ServerLink() override;

    // Watches the book now open on the Db (nothing for a file book).
    void start();
    void stop();
    // Whether the connection is gone and being made again.
    bool isDown() const { return m_down; }

signals:
    // The connection was found gone; said once until restored().
    void lost();
    // The book's Db is connected again.
    void restored();

private:
    void markLost();
    void attempt();
    void adopt(quint64 generation, std::shared_ptr<Db> fresh);
    void watchSocket();

    Db &m_book;
    QThreadPool m_pool;
    QTimer m_pause;
    QSocketNotifier *m_notifier = nullptr;
    QString m_address;
    bool m_readOnly = false;
    bool m_down = false;
    bool m_trying = false;
    int m_nextPauseMs = kFirstPauseMs;
    quint64 m_generation = 0;
};
