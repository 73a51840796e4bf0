/*
 * Reads and writes libpq connection strings by parsing them with PQconninfoParse, which takes both
 * the URI and the key=value form, and rebuilding key=value text through conninfoOf. splitPassword
 * and the display helpers all work from that parse and leave the password out of what they rebuild
 * or show; each parsed list is released with PQconninfoFree.
 */
#include "data/server/ServerAddress.h"

#include <QRegularExpression>
#include <QStringList>
#include <cstring>
#include <libpq-fe.h>

using namespace Qt::StringLiterals;

bool ServerAddress::isServerAddress(const QString &address)
{
    // Anchored at the start: "host = db1 dbname=books" matches, while a file path such as
    // C:/books/a.db does not.
    static const QRegularExpression settings(u"^(service|host|hostaddr|port|dbname|user)\\s*="_s);
    return address.startsWith(u"postgresql://"_s) || address.startsWith(u"postgres://"_s)
        || settings.match(address).hasMatch();
}

bool ServerAddress::hasPassword(const QString &address)
{
    PQconninfoOption *options = PQconninfoParse(address.toUtf8().constData(), nullptr);
    bool found = false;
    // An unparsable address gives a null list, so the loop does not run and the answer is false;
    // an empty password= counts as none.
    for (const PQconninfoOption *o = options; o && o->keyword; ++o)
        found = found || (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val);
    PQconninfoFree(options);
    return found;
}

QList<std::pair<QString, QString>> ServerAddress::settingsOf(const QString &conninfo, bool *ok)
{
    QList<std::pair<QString, QString>> out;
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (ok)
        *ok = options != nullptr;
    if (!options) {
        if (error)
            PQfreemem(error);
        return out;
    }
    // libpq lists every keyword it knows, with a null val for unset ones, so only settings
    // actually given come through.
    for (const PQconninfoOption *o = options; o->keyword; ++o) {
        // dispchar "*" marks a secret (the password); "D" a debug setting.
        if (!o->val || !*o->val || (o->dispchar && *o->dispchar == '*'))
            continue;
        out.append({QString::fromUtf8(o->keyword), QString::fromUtf8(o->val)});
    }
    PQconninfoFree(options);
    return out;
}

QString ServerAddress::splitPassword(const QString &address, QString *password)
{
    password->clear();
    PQconninfoOption *options = PQconninfoParse(address.toUtf8().constData(), nullptr);
    if (!options)
        return address;
    QList<std::pair<QString, QString>> kept;
    for (const PQconninfoOption *o = options; o->keyword; ++o) {
        if (!o->val || !*o->val)
            continue;
        if (std::strcmp(o->keyword, "password") == 0)
            *password = QString::fromUtf8(o->val);
        else
            kept.append({QString::fromUtf8(o->keyword), QString::fromUtf8(o->val)});
    }
    PQconninfoFree(options);
    return password->isEmpty() ? address : conninfoOf(kept);
}

QString ServerAddress::displayName(const QString &conninfo)
{
    bool ok = false;
    const QList<std::pair<QString, QString>> settings = settingsOf(conninfo, &ok);
    if (!ok)
        return u"（无法识别的连接串）"_s;
    QStringList parts;
    for (const auto &[key, value] : settings)
        parts << key + u'=' + value;
    return parts.join(u' ');
}

QString ServerAddress::bookTitle(const QString &conninfo)
{
    QString database;
    QString host;
    QString service;
    for (const auto &[key, value] : settingsOf(conninfo)) {
        if (key == u"dbname"_s)
            database = value;
        else if (key == u"host"_s)
            host = value;
        else if (key == u"service"_s)
            service = value;
    }
    // E.g. host=db1 dbname=books gives books@db1, service=acct alone gives acct, and host=/tmp
    // dbname=books gives books.
    if (database.isEmpty())
        database = service;
    // A unix socket's folder says nothing to the user.
    return host.isEmpty() || host.startsWith(u'/') ? database : database + u'@' + host;
}

QString ServerAddress::conninfoOf(const QList<std::pair<QString, QString>> &settings)
{
    QStringList parts;
    for (const auto &[key, value] : settings) {
        if (value.isEmpty())
            continue;
        // A value with whitespace, a quote or a backslash is single-quoted with those two
        // characters backslash-escaped, e.g. my pass becomes 'my pass' and a'b becomes 'a\'b'.
        bool plain = true;
        for (const QChar c : value)
            plain = plain && !c.isSpace() && c != u'\'' && c != u'\\';
        QString quoted = value;
        if (!plain)
            quoted = u'\'' + quoted.replace(u'\\', u"\\\\"_s).replace(u'\'', u"\\'"_s) + u'\'';
        parts << key + u'=' + quoted;
    }
    return parts.join(u' ');
}
