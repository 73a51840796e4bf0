#include "app/TextCodec.h"

#include <QStringDecoder>

bool isAsciiText(const char *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

// Strict UTF-8 check (no overlongs, no surrogates).
bool isValidUtf8(const char *s, qsizetype n)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    const auto *end = p + n;
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int len;
        unsigned min;
        unsigned cp;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            min = 0x80;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            min = 0x800;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            min = 0x10000;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (end - p < len)
            return false;
        for (int i = 1; i < len; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += len;
    }
    return true;
}

QString decodeLegacyText(const char *data, qsizetype len)
{
    if (!data || len <= 0)
        return QString();
    if (isAsciiText(data, len))
        return QString::fromLatin1(data, len);
    if (isValidUtf8(data, len))
        return QString::fromUtf8(data, len);
    QStringDecoder gb("GB18030");
    if (gb.isValid())
        return gb(QByteArrayView(data, len));
    return QString::fromUtf8(data, len);
}
