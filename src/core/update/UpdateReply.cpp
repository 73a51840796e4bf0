#include "update/UpdateReply.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
const QString kCrLf = u"\r\n"_s;

bool flagAfter(const QString &text, const QString &tag)
{
    const qsizetype at = text.indexOf(tag);
    if (at < 0)
        return false;
    const qsizetype next = at + tag.size();
    return next < text.size() && text.at(next) == u'1';
}

QString textBetween(const QString &text, const QString &name)
{
    const QString open = u'<' + name + u'>';
    const QString close = u"</"_s + name + u'>';
    const qsizetype from = text.indexOf(open);
    const qsizetype to = text.indexOf(close);
    if (from < 0 || to < 0 || to < from + open.size())
        return QString();
    return text.mid(from + open.size(), to - from - open.size());
}
} // namespace

QString UpdateReply::body(const QString &reply)
{
    QString joined;
    joined.reserve(reply.size() + 16);
    qsizetype start = 0;
    const qsizetype n = reply.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = reply.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        joined += QStringView(reply).mid(start, i - start);
        joined += kCrLf;
        if (c == u'\r' && i + 1 < n && reply.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // A last line without its end still counts as a line.
    if (start < n) {
        joined += QStringView(reply).mid(start);
        joined += kCrLf;
    }
    const qsizetype gap = joined.indexOf(u"\r\n\r\n"_s);
    return gap < 0 ? joined : joined.mid(gap + 4);
}

UpdateReply UpdateReply::parse(const QString &body)
{
    UpdateReply r;
    r.haveBroadcast = flagAfter(body, u"<HaveBroadcast>"_s);
    r.newFeature = flagAfter(body, u"<NewFeature>"_s);
    r.bigBugFixed = flagAfter(body, u"<BigBugFixed>"_s);
    r.betaVersion = flagAfter(body, u"<BetaVersion>"_s);
    r.haveUpgrade = flagAfter(body, u"<HaveUpgrade>"_s);
    r.version = textBetween(body, u"Version"_s);
    r.lastUpdate = textBetween(body, u"LastUpdate"_s);
    r.upComment = textBetween(body, u"UpComment"_s);
    r.broadComment = textBetween(body, u"BroadComment"_s);
    r.upUrl = webLink(textBetween(body, u"UpURL"_s));
    r.broadUrl = webLink(textBetween(body, u"BroadURL"_s));
    return r;
}

QStringList UpdateReply::noticeLines() const
{
    // One character per version part; a shorter version shows the parts it has.
    QStringList parts;
    for (qsizetype i = 0; i < qMin<qsizetype>(4, version.size()); ++i)
        parts << QString(version.at(i));
    const QString first = u"Ver "_s + parts.join(u'.') + u" Build "_s + lastUpdate;
    QStringList lines{first, QString(first.size() + 10, u'-')};
    if (!upComment.isEmpty())
        lines += upComment.split(u"\\n"_s);
    return lines;
}

QString UpdateReply::webLink(const QString &link)
{
    const QString text = link.trimmed();
    if (text.isEmpty())
        return QString();
    const QUrl url = QUrl::fromUserInput(text);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http"_s || scheme == u"https"_s) ? link : QString();
}
