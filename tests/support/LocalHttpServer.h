#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests that talk to the network:
// it records each request and answers from a table of paths. Header-only,
// so only tests that link Qt Network pull it in. GUI thread.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

class LocalHttpServer {
public:
    struct Response {
        Response(int status_ = 200, const QByteArray &body_ = QByteArray(), int delayMs_ = 0, bool hangUp_ = false)
            : status(status_), body(body_), delayMs(delayMs_), hangUp(hangUp_)
        { }
        int status = 200;
        QByteArray body;
        int delayMs = 0;         // wait before answering
        bool hangUp = false;     // close the connection without answering
        qint64 sendBytes = -1;   // send only this many body bytes, then close
        QByteArray extraHeaders; // "Name: value\r\n" lines
        bool omitLength = false; // no Content-Length: the body ends at the close
    };
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    LocalHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection())
                serve(s);
        });
    }

    QUrl url(const QString &path = QString()) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()) + path);
    }
    QString base() const { return url().toString(); }

    void route(const QByteArray &path, const Response &r) { m_routes.insert(path, r); }
    QList<Request> requests;

private:
    void serve(QTcpSocket *s)
    {
        auto *buf = new QByteArray;
        QObject::connect(s, &QTcpSocket::disconnected, s, [s, buf] {
            delete buf;
            s->deleteLater();
        });
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buf] {
            *buf += s->readAll();
            const qsizetype end = buf->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request req;
            const QList<QByteArray> lines = buf->left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            req.method = first.value(0);
            req.path = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    req.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            const qsizetype want = req.headers.value("content-length", "0").toLongLong();
            if (buf->size() < end + 4 + want)
                return;
            req.body = buf->mid(end + 4, want);
            buf->clear();
            requests.append(req);
            Response r = m_routes.value(req.path, Response{404, QByteArray("not found")});
            QTimer::singleShot(r.delayMs, s, [s, r] { answer(s, r); });
        });
    }

    static void answer(QTcpSocket *s, const Response &r)
    {
        if (r.hangUp) {
            s->disconnectFromHost();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\n";
        out += "Content-Type: text/plain\r\nConnection: close\r\n";
        if (!r.omitLength)
            out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
        out += r.extraHeaders;
        out += "\r\n";
        out += r.sendBytes >= 0 ? r.body.left(r.sendBytes) : r.body;
        s->write(out);
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QByteArray, Response> m_routes;
};
