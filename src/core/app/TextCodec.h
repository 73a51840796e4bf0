#pragma once
// Texts of older books and settings files were written in the GBK code
// page; everything we write is UTF-8. The one place that decides which a
// text's bytes are:
// - not valid UTF-8: GB18030 (a superset of GBK);
// - valid UTF-8 that needs characters a book never holds (Latin
//   Extended-B, IPA, combining marks, Hebrew, Armenian, private use...),
//   or letters of two scripts run together, or is one such character
//   alone, while the GB18030 reading is
//   only Hanzi, Chinese punctuation, full-width forms and ASCII: GB18030
//   (short GBK texts such as 支票 or 欧元 are valid UTF-8 by chance);
// - any other valid UTF-8: UTF-8.
//
// Thread-safety: pure functions, any thread.

#include <QByteArray>
#include <QString>

class QIODevice;

bool isAsciiText(const char *data, qsizetype len);
// Whether the bytes are the text's UTF-8 as they are (ASCII included;
// strict UTF-8: no overlongs, no surrogates, nothing above U+10FFFF):
// what can be searched, compared or copied without decoding.
bool readsAsUtf8(const char *data, qsizetype len);
// The text of the bytes, read as above.
QString decodeLegacyText(const char *data, qsizetype len);
inline QString decodeLegacyText(const QByteArray &bytes) { return decodeLegacyText(bytes.constData(), bytes.size()); }

// The same decision for a whole file without a byte order mark, read in
// pieces from its current position, which it comes back to: true for
// UTF-8, false for GB18030. `readable` is false when the bytes are neither
// (a NUL byte, or bytes GB18030 does not know).
bool fileReadsAsUtf8(QIODevice &file, bool *readable);
