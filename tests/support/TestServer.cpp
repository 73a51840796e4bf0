#include "support/TestServer.h"

#include "data/books/CopyBookCommand.h"
#include "data/Db.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTextStream>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

QString adminConninfo() { return qEnvironmentVariable("VESK_PG_TEST"); }

// scripts/pg-cluster writes plain key=value pairs without quoting.
QString setting(const QString &key)
{
    for (const QString &pair : adminConninfo().split(u' ', Qt::SkipEmptyParts))
        if (pair.startsWith(key + u'='))
            return pair.mid(key.size() + 1);
    return {};
}

} // namespace

TestServer::TestServer()
{
    m_name = u"vesk_test_%1"_s.arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    PgConnection admin(adminConninfo());
    admin.exec(u"CREATE DATABASE "_s + m_name);
}

TestServer::~TestServer()
{
    try {
        PgConnection admin(adminConninfo());
        admin.exec(u"DROP DATABASE IF EXISTS "_s + m_name + u" WITH (FORCE)"_s);
    } catch (const DbError &e) {
        qWarning("%s", qPrintable(e.message()));
    }
}

void TestServer::goAway()
{
    PgConnection admin(adminConninfo());
    admin.exec(u"ALTER DATABASE "_s + m_name + u" WITH ALLOW_CONNECTIONS false"_s);
    admin.exec(u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = ?"_s, {m_name});
}

void TestServer::comeBack()
{
    PgConnection admin(adminConninfo());
    admin.exec(u"ALTER DATABASE "_s + m_name + u" WITH ALLOW_CONNECTIONS true"_s);
}

bool TestServer::available() { return !adminConninfo().isEmpty(); }

QString TestServer::conninfo() const { return adminConninfo() + u" dbname="_s + m_name; }

QString TestServer::uri() const
{
    // "postgresql://user@/db?host=/folder": a unix socket has no host part.
    QString uri
        = u"postgresql://%1@/%2"_s.arg(QString::fromLatin1(QUrl::toPercentEncoding(setting(u"user"_s))), m_name);
    QStringList query;
    for (const QString &key : {u"host"_s, u"port"_s})
        if (!setting(key).isEmpty())
            query << key + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(setting(key)));
    return query.isEmpty() ? uri : uri + u'?' + query.join(u'&');
}

CopyBookRun copyBook(const QStringList &args, const QByteArray &stdinText)
{
    QByteArray input = stdinText;
    QBuffer in(&input);
    in.open(QIODevice::ReadOnly);
    CopyBookRun r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    r.code = runCopyBook(args, in, out, err);
    out.flush();
    err.flush();
    return r;
}
