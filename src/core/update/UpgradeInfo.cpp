#include "update/UpgradeInfo.h"

#include "app/TextCodec.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {
// A ';' after a blank or tab starts a comment to the end of the line; no
// value of ours holds one (base64, hex and URLs have no blanks).
QString withoutComment(const QString &value)
{
    for (qsizetype i = 1; i < value.size(); ++i)
        if (value.at(i) == u';' && (value.at(i - 1) == u' ' || value.at(i - 1) == u'\t'))
            return value.left(i).trimmed();
    return value.trimmed();
}
} // namespace

std::optional<UpgradeInfo> UpgradeInfo::parse(const QByteArray &text, const QUrl &base)
{
    QHash<QString, QString> values;
    bool inSection = false;
    for (const QString &raw : decodeLegacyText(text).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inSection = line.compare(u"[update]"_s, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (inSection && eq > 0) {
            const QString key = line.left(eq).trimmed().toLower();
            if (!values.contains(key))
                values.insert(key, withoutComment(line.mid(eq + 1)));
        }
    }

    UpgradeInfo info;
    bool okVersion = false, okSize = false;
    info.version = values.value(u"version"_s).toLongLong(&okVersion);
    info.size = values.value(u"size"_s).toLongLong(&okSize);
    const QString url = values.value(u"url"_s);
    info.url = base.isValid() ? base.resolved(QUrl(url)) : QUrl(url);
    info.sha256 = QByteArray::fromHex(values.value(u"sha256"_s).toLatin1());
    const auto sig = QByteArray::fromBase64Encoding(
        values.value(u"signature"_s).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    info.signature = sig ? *sig : QByteArray();
    info.notes = values.value(u"notes"_s).replace(u"\\n"_s, u"\n"_s);
    if (!okVersion)
        return std::nullopt;
    info.complete = okSize && info.size > 0 && !url.isEmpty() && info.url.isValid()
        && values.value(u"sha256"_s).size() == 64 && info.sha256.size() == 32 && info.signature.size() == 64;
    return info;
}
