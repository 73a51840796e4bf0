/*
 * Tests how a book's password is kept and checked. It covers the reversible hexadecimal scramble
 * and its key, argon2id hashes through storePassword and passwordMatches, and the rule for a new
 * book's two entries. It also covers the login loop and the change-password command.
 * ScriptedBookDialogs supplies dialog answers from lists consumed in order, and ScriptedPrompts
 * collects the message texts shown while it exists. init runs before every test: it clears any
 * scramble-key override and closes the shared DataModule connections, which some tests open the
 * book through.
 */
#include "app/AppState.h"
#include "app/ConfigIni.h"
#include "core/data/ScriptedBookDialogs.h"
#include "data/books/BookFiles.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/books/FilePassword.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"

#include <QRegularExpression>
#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Expected once for each wrong answer in the login loop.
const QString kWrongLogin = u"当前输入的密码不正确，请重新输入。"_s;

// Writes Pword exactly as given, bypassing storePassword, so a test can plant an empty, scrambled
// or unreadable stored form. Earlier SysUser rows are removed first.
void insertRawPword(Db &db, const QString &pword, const QString &hint)
{
    db.exec(u"DELETE FROM SysUser"_s);
    db.exec(u"INSERT INTO SysUser (Pword, Phint) VALUES (?, ?)"_s, {pword, hint});
}
} // namespace

class TestPassword : public QObject {
    Q_OBJECT
private slots:
    void init();
    void scrambleRoundTrip_data();
    void scrambleRoundTrip();
    void unscrambleEdges_data();
    void unscrambleEdges();
    void scrambleKeyFromConfig();
    void passwordMatchesCases_data();
    void passwordMatchesCases();
    void storePasswordCases();
    void newBookPasswordsCases_data();
    void newBookPasswordsCases();
    void loginToBookCases_data();
    void loginToBookCases();
    void changePassword_data();
    void changePassword();
    void changePasswordCancelled();
    void changePasswordOnReadOnlyBook();
};

void TestPassword::init()
{
    setScrambleKey(std::nullopt);
    DataModule::instance().bookDb().close();
    DataModule::instance().spareDb().close();
}

void TestPassword::scrambleRoundTrip_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("hexLength");
    // Two hex digits per byte: one byte gives 2 digits.
    QTest::newRow("one character") << u"a"_s << 2;
    QTest::newRow("ascii") << u"abc123"_s << 12;
    // Each of these characters counts as two bytes: 4 bytes give 8 digits.
    QTest::newRow("chinese: two bytes each") << u"密码"_s << 8;
    QTest::newRow("apostrophe") << u"O'Neil\""_s << 14;
    // 16 bytes against the 8-byte built-in key; the round trip must still hold past the key's end.
    QTest::newRow("longer than the key") << u"0123456789abcdef"_s << 32;
}

void TestPassword::scrambleRoundTrip()
{
    QFETCH(QString, password);
    QFETCH(int, hexLength);
    TestBook book; // AppDir without Config.ini: the built-in key
    const QString stored = scramblePassword(password);
    QCOMPARE(stored.size(), hexLength);
    // Written in upper case, yet read back from lower case too.
    QCOMPARE(stored, stored.toUpper());
    QCOMPARE(unscramblePassword(stored), std::optional<QString>(password));
    QCOMPARE(unscramblePassword(stored.toLower()), std::optional<QString>(password));
}

void TestPassword::unscrambleEdges_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("password");
    // With the built-in key 5A3C96E10F7BC428: 'a' (61) ^ 5A = 3B.
    QTest::newRow("known byte") << u"3B"_s << true << u"a"_s;
    // The lone trailing 7 is dropped, and 3B alone decodes to a.
    QTest::newRow("odd length ignores the last character") << u"3B7"_s << true << u"a"_s;
    // Empty stored text is valid and gives an empty password.
    QTest::newRow("empty") << QString() << true << QString();
    // A pair that is not hexadecimal makes the whole value invalid.
    QTest::newRow("not hexadecimal") << u"3G"_s << false << QString();
    QTest::newRow("blank inside") << u"3 "_s << false << QString();
}

void TestPassword::unscrambleEdges()
{
    QFETCH(QString, stored);
    QFETCH(bool, valid);
    QFETCH(QString, password);
    TestBook book;
    const std::optional<QString> plain = unscramblePassword(stored);
    QCOMPARE(plain.has_value(), valid);
    if (valid)
        QCOMPARE(*plain, password);
    // An empty password scrambles to empty text.
    QCOMPARE(scramblePassword(QString()), QString());
}

void TestPassword::scrambleKeyFromConfig()
{
    TestBook book;
    // Without a Config.ini entry, the built-in key is in force.
    QCOMPARE(scrambleKey(), defaultScrambleKey());
    QCOMPARE(scramblePassword(u"a"_s), u"3B"_s);
    {
        ConfigIni ini;
        ini.writeText(u"SYSTEM"_s, u"scramblekey"_s, u"0000000000000000"_s);
        QVERIFY(ini.save());
    }
    // The saved entry takes effect at once, with no setScrambleKey call.
    QCOMPARE(scramblePassword(u"a"_s), u"61"_s);
    QCOMPARE(unscramblePassword(u"6162"_s), std::optional<QString>(u"ab"_s));
    {
        ConfigIni ini;
        ini.writeText(u"system"_s, u"ScrambleKey"_s, u"12345"_s); // too short: the built-in key
        QVERIFY(ini.save());
    }
    // The entry written in other letter case must take the place of the earlier one. Otherwise the
    // earlier key would still be in force, and it differs from the built-in one.
    QCOMPARE(scrambleKey(), defaultScrambleKey());
}

void TestPassword::passwordMatchesCases_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");
    // One real hash; the last two rows rewrite its $m= and ,t= fields.
    const QString hash = hashPassword(u"Secret'1"_s);
    QTest::newRow("hash, right") << hash << u"Secret'1"_s << true;
    // Hashes compare case-sensitively, and a trailing blank is not trimmed.
    QTest::newRow("hash, other case") << hash << u"secret'1"_s << false;
    QTest::newRow("hash, trailing blank") << hash << u"Secret'1 "_s << false;
    QTest::newRow("scrambled, right") << u"3B"_s << u"a"_s << true;
    QTest::newRow("scrambled, other case") << u"3B"_s << u"A"_s << false;
    // Text that is neither a hash nor hexadecimal matches nothing, even when typed exactly.
    QTest::newRow("neither form") << u"not hex!"_s << u"not hex!"_s << false;
    // A hash prefix with no parameters gives false.
    QTest::newRow("broken hash") << u"$argon2id$broken"_s << u"x"_s << false;
    // A book from elsewhere asking for 4 GiB or a billion passes is refused
    // at once instead of hanging the login.
    QString greedy = hash;
    greedy.replace(QRegularExpression(u"\\$m=\\d+,"_s), u"$m=4194304,"_s);
    // Guards the row. If the pattern found no memory field, the text would be unchanged and the
    // row would test the plain hash.
    QVERIFY(greedy != hash);
    QTest::newRow("hash asking for 4 GiB") << greedy << u"Secret'1"_s << false;
    QString slow = hash;
    slow.replace(QRegularExpression(u",t=\\d+,"_s), u",t=1000000000,"_s);
    QVERIFY(slow != hash);
    QTest::newRow("hash asking for 1e9 passes") << slow << u"Secret'1"_s << false;
}

void TestPassword::passwordMatchesCases()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, matches);
    TestBook book;
    QCOMPARE(passwordMatches(stored, typed), matches);
}

void TestPassword::storePasswordCases()
{
    TestBook book;
    // An empty password on a book with no row stores nothing, hint included.
    storePassword(book.db, QString(), u"ignored"_s);
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM SysUser"_s).toInt(), 0);

    const QString pw = u"it's \"密码\""_s;
    const QString hint = u"Mother's maiden name; '--"_s;
    storePassword(book.db, pw, hint);
    storePassword(book.db, pw, hint); // replaces, never adds
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM SysUser"_s).toInt(), 1);
    const StoredPassword stored = readStoredPassword(book.db);
    // Kept as an argon2id hash that does not contain the typed text.
    QVERIFY2(stored.pword.startsWith(u"$argon2id$"_s), qPrintable(stored.pword));
    QVERIFY(!stored.pword.contains(pw));
    // The hint keeps its quotes and dashes exactly.
    QCOMPARE(stored.hint, hint);
    QVERIFY(passwordMatches(stored.pword, pw));

    storePassword(book.db, QString(), hint); // an empty password removes password and hint
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM SysUser"_s).toInt(), 0);
}

void TestPassword::newBookPasswordsCases_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("notice");
    // Equal entries are accepted with no notice.
    QTest::newRow("same") << u"a'b"_s << u"a'b"_s << true << QString();
    // Entries compare case-sensitively, so this pair is refused with a notice.
    QTest::newRow("letter case differs") << u"Abc"_s << u"abc"_s << false
                                         << u"两次输入的密码不相同，请重新输入。"_s;
    // An empty password is accepted, yet still carries a notice.
    QTest::newRow("empty") << QString() << QString() << true << u"当前密码为空，这样可以直接打开数据。"_s;
}

void TestPassword::newBookPasswordsCases()
{
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(bool, accepted);
    QFETCH(QString, notice);
    const PasswordCheck check = checkNewBookPasswords(password, confirm);
    QCOMPARE(check.accepted, accepted);
    QCOMPARE(check.notice, notice);
}

void TestPassword::loginToBookCases_data()
{
    QTest::addColumn<QString>("setup"); // "none", "empty", "hash", "scrambled", "garbage"
    // Answers for the login dialog, in order; nullopt stands for cancelling it.
    QTest::addColumn<QList<std::optional<QString>>>("typed");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("wrongMessages");
    QTest::addColumn<bool>("asked");
    using Typed = QList<std::optional<QString>>;
    // With no row, or an empty Pword, the book opens without asking.
    QTest::newRow("no row") << u"none"_s << Typed{} << false << 0 << false;
    QTest::newRow("empty Pword") << u"empty"_s << Typed{} << false << 0 << false;
    QTest::newRow("right") << u"hash"_s << Typed{u"pa'ss"_s} << false << 0 << true;
    // Two wrong answers, each adding one message, then the right one. A single recorded call is
    // expected all the same.
    QTest::newRow("wrong, then right") << u"hash"_s << Typed{u"x"_s, u"PA'SS"_s, u"pa'ss"_s} << false << 2 << true;
    QTest::newRow("cancelled") << u"hash"_s << Typed{std::nullopt} << true << 0 << true;
    QTest::newRow("other case, then cancelled") << u"hash"_s << Typed{u"Pa'ss"_s, std::nullopt} << true << 1 << true;
    // A scrambled Pword is accepted as well as a hash.
    QTest::newRow("scrambled form") << u"scrambled"_s << Typed{u"pa'ss"_s} << false << 0 << true;
    // zz is neither form, so even the same text is wrong, and the cancel then refuses.
    QTest::newRow("neither form") << u"garbage"_s << Typed{u"zz"_s, std::nullopt} << true << 1 << true;
}

void TestPassword::loginToBookCases()
{
    QFETCH(QString, setup);
    QFETCH(QList<std::optional<QString>>, typed);
    QFETCH(bool, refused);
    QFETCH(int, wrongMessages);
    QFETCH(bool, asked);
    // A file name with an apostrophe shows that the path reaches the dialog as it is.
    TestBook book(u"it's book.vsk"_s);
    const QString hint = u"the cat's name"_s;
    if (setup == u"empty")
        insertRawPword(book.db, QString(), hint);
    else if (setup == u"hash")
        storePassword(book.db, u"pa'ss"_s, hint);
    else if (setup == u"scrambled")
        insertRawPword(book.db, scramblePassword(u"pa'ss"_s), hint);
    else if (setup == u"garbage")
        insertRawPword(book.db, u"zz"_s, hint);

    // Made before the login, so it records every message shown during it.
    ScriptedPrompts user;
    ScriptedBookDialogs dialogs;
    dialogs.logins = typed;
    QCOMPARE(loginToBook(book.db, dialogs) == LoginResult::Refused, refused);
    // One recorded call holding the hint and the book path joined by |, or none when no password
    // is asked for.
    QCOMPARE(dialogs.calls, asked ? QStringList{u"TFLogin "_s + hint + u'|' + book.path} : QStringList());
    QCOMPARE(user.texts(), QStringList(wrongMessages, kWrongLogin));
    // Every scripted answer was used, so there were no fewer prompts than answers.
    QVERIFY(dialogs.logins.isEmpty());
}

void TestPassword::changePassword_data()
{
    using Change = ScriptedBookDialogs::Change;
    QTest::addColumn<QString>("oldPassword"); // empty: the book has none
    QTest::addColumn<QList<Change>>("attempts");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("newPassword"); // empty: no row afterwards
    QTest::addColumn<QString>("hint");

    const QString ok = u"密码修改成功。"_s;
    const QString mismatch = u"当前两次输入的密码不相同，请重新输入。"_s;
    const QString wrongOld = u"当前输入的原密码不正确，请重新输入。"_s;
    // With no old password, the old entry is not checked, so its value does not matter.
    QTest::newRow("first password") << QString() << QList<Change>{{false, u"ignored"_s, u"n'1"_s, u"n'1"_s, u"h'int"_s}}
                                    << QStringList{ok} << u"n'1"_s << u"h'int"_s;
    // A case difference in the confirmation counts as a mismatch; the second attempt succeeds.
    QTest::newRow("mismatch, then same")
        << QString() << QList<Change>{{false, {}, u"n1"_s, u"N1"_s, u"h"_s}, {false, {}, u"n1"_s, u"n1"_s, u"h"_s}}
        << QStringList{mismatch, ok} << u"n1"_s << u"h"_s;
    QTest::newRow("wrong old, then right")
        << u"o'ld"_s
        << QList<Change>{{false, u"O'LD"_s, u"new"_s, u"new"_s, u"h"_s}, {false, u"o'ld"_s, u"new"_s, u"new"_s, u"h"_s}}
        << QStringList{wrongOld, ok} << u"new"_s << u"h"_s;
    // The first attempt has both a wrong old password and unequal entries, yet only the mismatch
    // notice appears.
    QTest::newRow("mismatch is checked before the old password")
        << u"old"_s
        << QList<Change>{{false, u"bad"_s, u"a"_s, u"b"_s, {}}, {false, u"old"_s, u"a"_s, u"a"_s, {}}}
        << QStringList{mismatch, ok} << u"a"_s << QString();
    // An empty new password deletes the row, so the given hint is not kept.
    QTest::newRow("empty new password removes it")
        << u"old"_s << QList<Change>{{false, u"old"_s, {}, {}, u"kept?"_s}} << QStringList{ok} << QString() << QString();
}

void TestPassword::changePassword()
{
    QFETCH(QString, oldPassword);
    QFETCH(QList<ScriptedBookDialogs::Change>, attempts);
    QFETCH(QStringList, messages);
    QFETCH(QString, newPassword);
    QFETCH(QString, hint);
    TestBook book;
    // An empty oldPassword stores nothing, leaving the book without a password.
    storePassword(book.db, oldPassword, u"old hint"_s);
    // The command works on DataModule's bookDb, a second connection to the same file; results are
    // read back through book.db.
    QVERIFY(connectDataFile(DataModule::instance().bookDb(), book.path));

    ScriptedPrompts user;
    ScriptedBookDialogs dialogs;
    dialogs.changes = attempts;
    // True once a change is saved. Each failed attempt adds its message and takes the next
    // scripted change.
    QVERIFY(changePasswordCommand(dialogs));
    QCOMPARE(user.texts(), messages);

    const StoredPassword now = readStoredPassword(book.db);
    QCOMPARE(now.isSet(), !newPassword.isEmpty());
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM SysUser"_s).toInt(), newPassword.isEmpty() ? 0 : 1);
    if (!newPassword.isEmpty()) {
        QVERIFY(now.pword.startsWith(u"$argon2id$"_s));
        QVERIFY(passwordMatches(now.pword, newPassword));
        QCOMPARE(now.hint, hint);
    } else {
        // The next open asks for nothing.
        ScriptedBookDialogs next;
        QVERIFY(loginToBook(book.db, next) == LoginResult::Allowed);
        QVERIFY(next.calls.isEmpty());
    }
}

void TestPassword::changePasswordCancelled()
{
    TestBook book;
    storePassword(book.db, u"old"_s, u"h"_s);
    const QString before = readStoredPassword(book.db).pword;
    QVERIFY(connectDataFile(DataModule::instance().bookDb(), book.path));
    ScriptedPrompts user;
    ScriptedBookDialogs dialogs;
    // A wrong old password, then an attempt whose first field is true, which ends the command.
    dialogs.changes = {{false, u"wrong"_s, u"n"_s, u"n"_s, {}}, {true, {}, {}, {}, {}}};
    // A cancelled change returns false.
    QVERIFY(!changePasswordCommand(dialogs));
    QCOMPARE(user.texts(), QStringList{u"当前输入的原密码不正确，请重新输入。"_s});
    // The stored text itself is compared, so any rewrite of the row would show.
    QCOMPARE(readStoredPassword(book.db).pword, before);
}

void TestPassword::changePasswordOnReadOnlyBook()
{
    TestBook book;
    // book.db is closed, so only DataModule's connection opens the file once it is read-only.
    book.db.close();
    QVERIFY(QFile::setPermissions(book.path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ScriptedPrompts user;
    QVERIFY(connectDataFile(DataModule::instance().bookDb(), book.path));
    QVERIFY(DataModule::instance().bookDb().isReadOnly());
    ScriptedBookDialogs dialogs;
    // Refused before any dialog is shown, with a notice naming the file.
    QVERIFY(!changePasswordCommand(dialogs));
    QVERIFY(dialogs.calls.isEmpty());
    QCOMPARE(user.texts(), QStringList{u"文件“%1”是只读的，不能修改密码。"_s.arg(book.path)});
    DataModule::instance().bookDb().close();
    // Owner write is restored, so the file is writable again after the test.
    QFile::setPermissions(book.path, QFile::ReadOwner | QFile::WriteOwner);
}

QTEST_GUILESS_MAIN(TestPassword)
#include "tst_password.moc"
