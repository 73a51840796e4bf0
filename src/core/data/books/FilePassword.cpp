/*
 * Keeps a contract book's file password. New passwords are stored as libsodium Argon2id strings,
 * while the older scrambled hex form is still read by XOR-ing it with a key. That key comes from
 * the setScrambleKey override, then Config.ini, then the built-in default. passwordMatches tells
 * the two stored forms apart, and readStoredPassword and storePassword read and replace the
 * SysUser rows. The dialog checks turn the outcomes into verdicts with Chinese notices, and
 * applyPasswordChange checks the confirmation first, then the old password, and only then writes.
 */
#include "data/books/FilePassword.h"

#include "app/ConfigIni.h"
#include "data/Db.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <sodium.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {
// Holds an override only when setScrambleKey was given exactly 8 bytes; while set, scrambleKey
// never reads Config.ini.
std::optional<QByteArray> g_keyOverride;

void ensureSodium()
{
    // Initialised once per process; a failed sodium_init is remembered, so every later call throws
    // rather than retrying.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw DbError(u"libsodium 初始化失败"_s, SQLITE_ERROR);
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

std::optional<QByteArray> parseKey(const QString &text)
{
    const QString t = text.trimmed();
    // Exactly 16 hex digits after trimming make the 8 key bytes. Any other length or a non-hex
    // character rejects the whole text, so scrambleKey falls back to the default.
    if (t.size() != 16)
        return std::nullopt;
    QByteArray key;
    for (int i = 0; i < 16; i += 2) {
        const int hi = hexDigit(t.at(i));
        const int lo = hexDigit(t.at(i + 1));
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // Each pair becomes one byte, e.g. "A7" gives 10*16+7 = 167.
        key.append(char(hi * 16 + lo));
    }
    return key;
}

bool isHashForm(const QString &stored) { return stored.startsWith(u"$argon2"_s); }

// A book may come from anywhere: a stored hash that asks for more memory or
// passes than any we write would make the login hang or exhaust memory.
bool hashCostAcceptable(const QString &stored)
{
    // At most 10 digits per field, so toULongLong cannot overflow; a string without all three
    // parameters is refused.
    static const QRegularExpression cost(u"\\$m=(\\d{1,10}),t=(\\d{1,10}),p=(\\d{1,10})\\$"_s);
    const QRegularExpressionMatch m = cost.match(stored);
    if (!m.hasMatch())
        return false;
    constexpr qulonglong kMaxMemoryKiB = 256 * 1024; // four times what we write
    constexpr qulonglong kMaxPasses = 16;
    // Example: m=65536,t=2,p=1 passes, while m=524288 or t=17 makes passwordMatches return false
    // without hashing.
    return m.captured(1).toULongLong() <= kMaxMemoryKiB && m.captured(2).toULongLong() <= kMaxPasses
           && m.captured(3).toULongLong() <= 16;
}
} // namespace

QByteArray defaultScrambleKey() { return QByteArray::fromHex("5A3C96E10F7BC428"); }

QByteArray scrambleKey()
{
    if (g_keyOverride)
        return *g_keyOverride;
    const ConfigIni ini;
    if (auto key = parseKey(ini.readText(u"system"_s, u"ScrambleKey"_s)))
        return *key;
    return defaultScrambleKey();
}

void setScrambleKey(const std::optional<QByteArray> &key)
{
    // A key of any other length clears the override instead of keeping it, so the 8-byte indexing
    // in the scrambling functions always has 8 bytes.
    g_keyOverride = key && key->size() == 8 ? key : std::nullopt;
}

QString scramblePassword(const QString &password)
{
    if (password.isEmpty())
        return QString();
    const QByteArray key = scrambleKey();
    // Older versions scrambled the GBK bytes; GB18030 gives the same bytes.
    QStringEncoder gb("GB18030");
    const QByteArray bytes = gb(password);
    QString out;
    out.reserve(bytes.size() * 2);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The key repeats every 8 bytes, so byte 9 uses key byte 0; each byte becomes two
        // uppercase digits, e.g. 3 bytes give 6 characters.
        const auto b = static_cast<unsigned char>(bytes.at(i) ^ key.at(i % 8));
        out += QString::number(b, 16).rightJustified(2, u'0').toUpper();
    }
    return out;
}

std::optional<QString> unscramblePassword(const QString &stored)
{
    const QByteArray key = scrambleKey();
    QByteArray bytes;
    // The bound i + 1 < size skips a trailing odd character. Key index (i / 2) % 8 matches the
    // byte index used when scrambling.
    for (qsizetype i = 0; i + 1 < stored.size(); i += 2) {
        const int hi = hexDigit(stored.at(i));
        const int lo = hexDigit(stored.at(i + 1));
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes.append(char((hi * 16 + lo) ^ static_cast<unsigned char>(key.at((i / 2) % 8))));
    }
    QStringDecoder gb("GB18030");
    return QString(gb(bytes));
}

QString hashPassword(const QString &password)
{
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw DbError(u"内存不足，密码不能加密保存。"_s, SQLITE_NOMEM);
    // crypto_pwhash_str writes a NUL-terminated ASCII string, so Latin-1 keeps it unchanged.
    return QString::fromLatin1(out);
}

bool passwordMatches(const QString &storedPword, const QString &typed)
{
    if (isHashForm(storedPword)) {
        if (!hashCostAcceptable(storedPword))
            return false;
        ensureSodium();
        const QByteArray hash = storedPword.toLatin1();
        const QByteArray utf8 = typed.toUtf8();
        return crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                        static_cast<unsigned long long>(utf8.size())) == 0;
    }
    // An empty stored Pword unscrambles to an empty text, so only an empty typed password matches
    // it.
    const std::optional<QString> plain = unscramblePassword(storedPword);
    return plain && *plain == typed;
}

StoredPassword readStoredPassword(Db &db)
{
    StoredPassword out;
    // A book without the table has no password rows.
    if (!db.tableExists(u"SysUser"_s))
        return out;
    // The first row written; a server has no rowid, its ID is drawn in order.
    Stmt st(db, db.isServer() ? u"SELECT Pword, Phint FROM SysUser ORDER BY ID LIMIT 1"_s
                              : u"SELECT Pword, Phint FROM SysUser ORDER BY rowid LIMIT 1"_s);
    if (st.step()) {
        out.pword = st.text(0);
        out.hint = st.text(1);
    }
    return out;
}

void storePassword(Db &db, const QString &password, const QString &hint)
{
    // Hashing runs before the transaction, so a hashing failure throws before any row is deleted.
    const QString stored = password.isEmpty() ? QString() : hashPassword(password);
    Transaction tx(db);
    db.exec(u"DELETE FROM SysUser"_s);
    if (!password.isEmpty())
        db.exec(u"INSERT INTO SysUser (Pword, Phint) VALUES (?, ?)"_s, {stored, hint});
    tx.commit();
}

PasswordCheck checkLogin(const QString &storedPword, const QString &typed)
{
    if (passwordMatches(storedPword, typed))
        return {true, QString()};
    return {false, u"当前输入的密码不正确，请重新输入。"_s};
}

PasswordCheck checkNewBookPasswords(const QString &password, const QString &confirm)
{
    if (password != confirm)
        return {false, u"两次输入的密码不相同，请重新输入。"_s};
    if (password.isEmpty())
        return {true, u"当前密码为空，这样可以直接打开数据。"_s};
    return {true, QString()};
}

PasswordChangeResult applyPasswordChange(Db &db, const StoredPassword &kept, const QString &oldPassword,
                                         const QString &newPassword, const QString &confirm, const QString &hint)
{
    if (newPassword != confirm)
        return {PasswordChange::Mismatch, u"当前两次输入的密码不相同，请重新输入。"_s};
    // With no password kept, the old password box's text is never checked.
    if (kept.isSet() && !passwordMatches(kept.pword, oldPassword))
        return {PasswordChange::WrongOld, u"当前输入的原密码不正确，请重新输入。"_s};
    try {
        storePassword(db, newPassword, hint);
    } catch (const DbError &e) {
        // A DbError from storePassword becomes a Failed result naming the book's path instead of
        // propagating.
        return {PasswordChange::Failed, u"密码没有保存，文件“%1”不能写入：%2"_s.arg(db.path(), e.message())};
    }
    return {PasswordChange::Saved, QString()};
}
