#pragma once
// Texts of older books and settings files were written in the GBK code
// page; everything we write is UTF-8. Bytes that are not valid UTF-8 are
// read as GB18030 (a superset of GBK). The one place for that decision.
//
// Thread-safety: pure functions, any thread.

#include <QByteArray>
#include <QString>

bool isAsciiText(const char *data, qsizetype len);
// Strict UTF-8: no overlongs, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const char *data, qsizetype len);
// UTF-8, or GB18030 when the bytes are not valid UTF-8.
QString decodeLegacyText(const char *data, qsizetype len);
inline QString decodeLegacyText(const QByteArray &bytes) { return decodeLegacyText(bytes.constData(), bytes.size()); }
