/*
 * Sends one form POST to the update server and gathers its reply into a buffer capped at
 * maxReplyBytes, then passes the decoded text on through replyArrived. send() replaces any request
 * still under way and starts the single-shot timer. onReadyRead appends to the buffer while the
 * reply streams in. onFinished drains the rest and emits the text when the request succeeded.
 * drop() aborts on a timeout or an oversize reply. m_reply is the shared state: it is null
 * whenever no request is running, and finished is emitted on both the onFinished and the drop
 * paths.
 */
#include "update/UpdateCheck.h"

#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/ConfigIni.h"
#include "app/TextCodec.h"
#include "notify/Popup.h"
#include "update/UpdateQuery.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

using namespace Qt::StringLiterals;

UpdateCheck::UpdateCheck(QObject *parent)
    : QObject(parent), m_net(new QNetworkAccessManager(this)), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    // A request still running when the timer fires is aborted through drop, which also emits
    // finished.
    connect(m_timer, &QTimer::timeout, this, &UpdateCheck::drop);
}

UpdateCheck::~UpdateCheck()
{
    if (m_reply) {
        // Disconnecting first keeps the finished signal that abort raises from calling back into
        // an object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

QUrl UpdateCheck::server()
{
    const QString configured = ConfigIni().readText(u"system"_s, u"UpdateServer"_s).trimmed();
    // Storing the configured value in AppEnv makes later AppEnv::updateServer() calls return it.
    if (!configured.isEmpty())
        AppEnv::setUpdateServer(configured);
    // A bare host name is taken as a web address.
    return QUrl::fromUserInput(AppEnv::updateServer());
}

QUrl UpdateCheck::serverPath(const QString &path)
{
    QUrl base = server();
    QString p = base.path();
    if (!p.endsWith(u'/'))
        base.setPath(p + u'/');
    return base.resolved(QUrl(path));
}

void UpdateCheck::send() { send(serverPath(u"update/u_veskcont.php"_s), UpdateQuery::buildForThisSystem()); }

void UpdateCheck::send(const QUrl &url, const QByteArray &body)
{
    // The old reply is disconnected so its late signals cannot add to the new buffer or end the
    // new request.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    m_buffer.clear();
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
    m_reply = m_net->post(request, body);
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateCheck::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateCheck::onFinished);
    m_timer->start(m_timeoutMs);
}

void UpdateCheck::onReadyRead()
{
    if (!m_reply)
        return;
    const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // An announced Content-Length over the cap drops the request before any of the body is read.
    if (announced.isValid() && announced.toLongLong() > maxReplyBytes) {
        drop();
        return;
    }
    // At most one byte past the cap is read, which is enough to detect an oversize reply. With
    // 65530 bytes buffered, up to 7 more are read, and 65537 > 65536 then drops.
    m_buffer += m_reply->read(maxReplyBytes + 1 - m_buffer.size());
    if (m_buffer.size() > maxReplyBytes)
        drop();
}

void UpdateCheck::onFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_timer->stop();
    // Reads whatever arrived after the last readyRead; this may drop the reply and clear m_reply.
    onReadyRead();
    if (!m_reply) // dropped while reading the rest
        return;
    // m_reply is cleared before the signals, so isRunning() is false in their handlers and send()
    // may be called from them.
    m_reply = nullptr;
    reply->deleteLater();
    const bool ok = reply->error() == QNetworkReply::NoError;
    // Leaves m_buffer empty for the next request.
    const QByteArray bytes = std::exchange(m_buffer, QByteArray());
    if (ok)
        emit replyArrived(decodeLegacyText(bytes));
    emit finished();
}

void UpdateCheck::drop()
{
    QNetworkReply *reply = m_reply;
    // Clearing m_reply first makes the onFinished guard ignore any finished signal raised during
    // the abort.
    m_reply = nullptr;
    m_timer->stop();
    m_buffer.clear();
    if (reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    emit finished();
}

UpdateReply UpdateCheck::handleReply(const QString &replyText, const NoticeFn &showNotice)
{
    const UpdateReply reply = UpdateReply::fromReply(replyText);
    if (reply.haveUpgrade && appState().settings.checkUpdate && showNotice)
        showNotice(reply);
    if (reply.haveBroadcast) {
        // These stay in force for later pop-ups.
        appState().popupPlacement = 3;
        appState().popupSeconds = 10;
        showLinkPopup(reply.broadComment, reply.broadUrl);
    }
    return reply;
}
