#pragma once
// The file password of a contract book, kept in its SysUser table.
//
// New and changed passwords are stored as a libsodium crypto_pwhash_str
// (Argon2id) string. Books written by older versions hold the password
// scrambled: each byte (GB18030) XOR-ed with an 8-byte key and written as
// two hexadecimal digits; the key is Config.ini system/scrambleKey.
// The hint is plain text. GUI thread only.

#include <QByteArray>
#include <QString>
#include <optional>

class Db;

// The scrambling key: Config.ini section system, key scrambleKey, 16
// hexadecimal digits; the built-in default when missing or malformed.
QByteArray scrambleKey();
QByteArray defaultScrambleKey();
// Replaces the key for this run (nullopt: read Config.ini again).
void setScrambleKey(const std::optional<QByteArray> &key);

// The old hexadecimal form; an empty password gives an empty text.
QString scramblePassword(const QString &password);
// Back from the hexadecimal form; a final odd character is ignored.
// nullopt when a pair is not hexadecimal.
std::optional<QString> unscramblePassword(const QString &stored);

// The stored form of a new password (Argon2id string).
QString hashPassword(const QString &password);
// True when the typed text is the password of the stored Pword, in
// either form. A stored text of neither form matches nothing.
bool passwordMatches(const QString &storedPword, const QString &typed);

struct StoredPassword {
    QString pword;
    QString hint;
    bool isSet() const { return !pword.isEmpty(); }
};
// The first SysUser row (both empty when there is none). Throws DbError.
StoredPassword readStoredPassword(Db &db);

// Replaces the SysUser rows in one transaction: none for an empty
// password, else one with the hashed password and the hint. Throws DbError.
void storePassword(Db &db, const QString &password, const QString &hint);

// The verdict of a password dialog's 确定: whether it may close, and what
// the dialog tells the user first (empty when nothing).
struct PasswordCheck {
    bool accepted = false;
    QString notice;
};

// LoginDialog: accepted when the typed password is right.
PasswordCheck checkLogin(const QString &storedPword, const QString &typed);

// NewBookDialog: refused when the two boxes differ; an empty password is
// accepted with a notice that the file then opens directly.
PasswordCheck checkNewBookPasswords(const QString &password, const QString &confirm);

// What ChangePasswordDialog's 确定 did.
enum class PasswordChange {
    Saved,
    Mismatch,  // new and confirmation differ; focus the new password box
    WrongOld,  // the old password is wrong; focus the old password box
    Failed     // the book could not be written
};
struct PasswordChangeResult {
    PasswordChange outcome = PasswordChange::Failed;
    QString message;  // a notice for Mismatch/WrongOld, the error for Failed
};
// Checks in the dialog's order, then saves. oldPassword is ignored when
// the kept password is empty (the old password box is disabled then).
PasswordChangeResult applyPasswordChange(Db &db, const StoredPassword &kept, const QString &oldPassword,
                                         const QString &newPassword, const QString &confirm, const QString &hint);
