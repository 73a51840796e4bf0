#pragma once
// The start-up request to the update server: one form POST, sent in the
// background on the calling thread's event loop. A failed request (no
// network, no server, an error status), a reply bigger than 64 KB and one
// slower than the time limit are dropped silently. GUI thread only.

#include "update/UpdateReply.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
#include <QNetworkReply>
class QTimer;

class UpdateCheck : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maxReplyBytes = 64 * 1024;
    static constexpr int defaultTimeoutMs = 30000;

    explicit UpdateCheck(QObject *parent = nullptr);
    ~UpdateCheck() override;

    // The update server: system/UpdateServer of Config.ini when set (also
    // kept in AppEnv), else AppEnv::updateServer(). The key is only read;
    // Config.ini keeps it as it is.
    static QUrl server();
    // server() + path, the server taken as a folder.
    static QUrl serverPath(const QString &path);

    // Posts the body of this system to "update/u_veskcont.php"; returns at once.
    void send();
    // Posts body to url; a request still under way is dropped.
    void send(const QUrl &url, const QByteArray &body);
    bool isRunning() const { return m_reply != nullptr; }

    void setTimeout(int ms) { m_timeoutMs = ms; }

    using NoticeFn = std::function<void(const UpdateReply &)>;
    // Acts on a reply: shows the notice through showNotice when an upgrade
    // is reported and update notices are on; then an announcement as a
    // link pop-up at the bottom for 10 seconds.
    static UpdateReply handleReply(const QString &replyText, const NoticeFn &showNotice);

signals:
    // The whole reply, decoded (UTF-8, else GB18030).
    void replyArrived(const QString &text);
    // The request ended, with or without a reply.
    void finished();

private:
    void onReadyRead();
    void onFinished();
    void drop();

    QNetworkAccessManager *m_net = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_timer = nullptr;
    QByteArray m_buffer;
    int m_timeoutMs = defaultTimeoutMs;
};
