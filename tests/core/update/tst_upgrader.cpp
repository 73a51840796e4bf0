#include "update/UpgradeInfo.h"
#include "update/Upgrader.h"
#include "update/UpgradeVerifier.h"

#include "app/AppEnv.h"
#include "support/LocalHttpServer.h"
#include "support/ScriptedPrompts.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <sodium.h>

using namespace Qt::StringLiterals;

namespace {
const QString kVerifyFailed = u"更新文件校验失败，未安装任何内容，下载的文件已删除。"_s;

struct KeyPair {
    QByteArray pk = QByteArray(crypto_sign_PUBLICKEYBYTES, 0);
    QByteArray sk = QByteArray(crypto_sign_SECRETKEYBYTES, 0);
    KeyPair()
    {
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(pk.data()), reinterpret_cast<unsigned char *>(sk.data()));
    }
    // Ed25519ph over the whole file, as the release tool signs.
    QByteArray sign(const QByteArray &data) const
    {
        crypto_sign_state st;
        crypto_sign_init(&st);
        crypto_sign_update(&st, reinterpret_cast<const unsigned char *>(data.constData()), data.size());
        QByteArray sig(crypto_sign_BYTES, 0);
        crypto_sign_final_create(&st, reinterpret_cast<unsigned char *>(sig.data()), nullptr,
            reinterpret_cast<const unsigned char *>(sk.constData()));
        return sig;
    }
};

QByteArray infoText(qint64 version, const QByteArray &url, qint64 size, const QByteArray &sha, const QByteArray &sig)
{
    return "; update information\n[update]\nVersion=" + QByteArray::number(version) + "\nURL=" + url
        + "\nSize=" + QByteArray::number(size) + "\nSHA256=" + sha.toHex() + "\nSignature=" + sig.toBase64()
        + "\nNotes=修正若干问题\\n速度更快\n";
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

class TestUpgrader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void infoFileFields();
    void inlineComments();
    void verifiedUpdateInstalledPortable();
    void badDownloadRefused_data();
    void badDownloadRefused();
    void serverAnswers_data();
    void serverAnswers();
    void declinedDownloadsNothing();
    void savedToDownloadsWhenNotPortable();
    void cancelledDownloadLeavesNothing();
    void withoutReleaseKeyUnavailable();

private:
    Upgrader::Outcome run(Upgrader &u, QSignalSpy &finished);
    void serveRelease(qint64 version, const QByteArray &served, qint64 size, const QByteArray &sha,
        const QByteArray &sig, int delayMs = 0);

    KeyPair m_key;
    QByteArray m_payload;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LocalHttpServer> m_server;
    QString m_exe;
};

void TestUpgrader::initTestCase()
{
    QVERIFY(sodium_init() >= 0);
    for (int i = 0; i < 5000; ++i)
        m_payload += "new program " + QByteArray::number(i) + '\n';
}

void TestUpgrader::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<LocalHttpServer>();
    AppEnv::setAppDir(m_dir->path());
    AppEnv::setTempDir(m_dir->filePath(u"tmp"_s));
    QDir().mkpath(m_dir->filePath(u"tmp"_s));
    QDir().mkpath(m_dir->filePath(u"portable"_s));
    // An unpacked program: its folder carries the marker of a portable install.
    QFile marker(m_dir->filePath(u"portable/portable"_s));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    m_exe = m_dir->filePath(u"portable/veskcont"_s);
    QFile f(m_exe);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("old program");
    f.close();
    QFile::setPermissions(
        m_exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
}

void TestUpgrader::serveRelease(
    qint64 version, const QByteArray &served, qint64 size, const QByteArray &sha, const QByteArray &sig, int delayMs)
{
    m_server->route("/update/f_veskcont.inf", {200, infoText(version, "files/veskcont-2830", size, sha, sig)});
    m_server->route("/update/files/veskcont-2830", {200, served, delayMs});
}

Upgrader::Outcome TestUpgrader::run(Upgrader &u, QSignalSpy &finished)
{
    u.setInfoUrl(m_server->url(u"update/f_veskcont.inf"_s));
    u.setExecutable(m_exe);
    u.setPublicKey(m_key.pk);
    u.start();
    if (!finished.wait(10000))
        return Upgrader::Outcome(-1);
    return finished.first().first().value<Upgrader::Outcome>();
}

// The README's example is read as it stands, and comments after the values
// leave them whole.
void TestUpgrader::inlineComments()
{
    const QString readme = QFINDTESTDATA("../../../README.md");
    QVERIFY(!readme.isEmpty());
    QByteArray example;
    bool inside = false;
    for (const QByteArray &line : readAll(readme).split('\n')) {
        if (line.trimmed() == "[update]")
            inside = true;
        else if (inside && !line.startsWith("    "))
            break;
        if (inside)
            example += line.mid(4) + '\n';
    }
    QVERIFY2(example.contains("; compared"), example.constData());
    const auto info = UpgradeInfo::parse(example, QUrl(u"http://h/update/f_veskcont.inf"_s));
    QVERIFY(info);
    QCOMPARE(info->version, 2830);
    QCOMPARE(info->url, QUrl(u"http://h/update/files/veskcont-2830"_s));
    QCOMPARE(info->size, 5123456);
    QCOMPARE(info->notes, u"first line\nsecond line"_s);

    const QByteArray sha = QCryptographicHash::hash("x", QCryptographicHash::Sha256);
    const QByteArray sig(64, 's');
    const auto full = UpgradeInfo::parse("[update]\nVersion=2830   ; newer\nURL=files/v\t; the file\nSize=12 ;bytes\n"
                                         "SHA256="
            + sha.toHex() + " ; hash\nSignature=" + sig.toBase64() + "    ; Ed25519ph\nNotes=a;b ; c\n",
        QUrl(u"http://h/update/f.inf"_s));
    QVERIFY(full && full->complete);
    QCOMPARE(full->version, 2830);
    QCOMPARE(full->url, QUrl(u"http://h/update/files/v"_s));
    QCOMPARE(full->size, 12);
    QCOMPARE(full->sha256, sha);
    QCOMPARE(full->signature, sig);
    QCOMPARE(full->notes, u"a;b"_s);
}

void TestUpgrader::infoFileFields()
{
    const QByteArray sha = QCryptographicHash::hash("x", QCryptographicHash::Sha256);
    const QByteArray sig(64, 's');
    const auto info = UpgradeInfo::parse(infoText(2830, "files/v", 12, sha, sig), QUrl(u"http://h/update/f.inf"_s));
    QVERIFY(info && info->complete);
    QCOMPARE(info->version, 2830);
    QCOMPARE(info->url, QUrl(u"http://h/update/files/v"_s));
    QCOMPARE(info->size, 12);
    QCOMPARE(info->sha256, sha);
    QCOMPARE(info->signature, sig);
    QCOMPARE(info->notes, u"修正若干问题\n速度更快"_s);
    // Malformed fields make the whole file unusable.
    QVERIFY(!UpgradeInfo::parse(infoText(2830, "v", 12, sha.left(31), sig))->complete);
    QVERIFY(!UpgradeInfo::parse(infoText(2830, "v", 12, sha, sig.left(63)))->complete);
    QVERIFY(!UpgradeInfo::parse(infoText(2830, "", 12, sha, sig))->complete);
    QVERIFY(!UpgradeInfo::parse(infoText(2830, "v", 0, sha, sig))->complete);
    // The version alone is enough to say there is nothing newer.
    QCOMPARE(UpgradeInfo::parse("[Update]\nversion=2820\n")->version, 2820);
    QVERIFY(!UpgradeInfo::parse("[other]\nVersion=2830\n"));
    QVERIFY(!UpgradeInfo::parse("[update]\nVersion=2.8.3\n"));
}

void TestUpgrader::verifiedUpdateInstalledPortable()
{
    const QByteArray sha = QCryptographicHash::hash(m_payload, QCryptographicHash::Sha256);
    serveRelease(2830, m_payload, m_payload.size(), sha, m_key.sign(m_payload));
    ScriptedPrompts prompts;
    prompts.answer(true).answer(true);
    Upgrader u;
    QSignalSpy finished(&u, &Upgrader::finished);
    QSignalSpy restart(&u, &Upgrader::restartRequested);
    QSignalSpy progress(&u, &Upgrader::progress);
    QCOMPARE(run(u, finished), Upgrader::Installed);

    QCOMPARE(prompts.texts(),
        (QStringList{u"发现新版本 2830，是否现在下载并更新？\n\n修正若干问题\n速度更快"_s,
            u"更新已安装，重新启动程序后生效。是否立即重新启动？"_s}));
    QCOMPARE(readAll(m_exe), m_payload);
    QCOMPARE(readAll(m_exe + u".bak"_s), QByteArray("old program"));
    QVERIFY(QFileInfo(m_exe).isExecutable());
    QCOMPARE(restart.size(), 1);
    QCOMPARE(restart.first().first().toString(), m_exe);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(0).toLongLong(), m_payload.size());
    QCOMPARE(QDir(m_dir->filePath(u"portable"_s)).entryList(QDir::Files | QDir::Hidden),
        (QStringList{u"portable"_s, u"veskcont"_s, u"veskcont.bak"_s}));
}

// what is wrong with the download
void TestUpgrader::badDownloadRefused_data()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("wrong hash") << 0;
    QTest::newRow("wrong signature") << 1;
    QTest::newRow("shorter than announced") << 2;
    QTest::newRow("longer than announced") << 3;
    QTest::newRow("signed for other bytes") << 4;
}

void TestUpgrader::badDownloadRefused()
{
    QFETCH(int, fault);
    QByteArray served = m_payload;
    qint64 size = m_payload.size();
    QByteArray sha = QCryptographicHash::hash(m_payload, QCryptographicHash::Sha256);
    QByteArray sig = m_key.sign(m_payload);
    switch (fault) {
    case 0:
        sha[0] = char(sha[0] ^ 1);
        break;
    case 1:
        sig = KeyPair().sign(m_payload);
        break;
    case 2:
        served.chop(10);
        break;
    case 3:
        served += "tail";
        break;
    case 4:
        served[100] = 'X';
        sha = QCryptographicHash::hash(served, QCryptographicHash::Sha256);
        break;
    }
    serveRelease(2830, served, size, sha, sig);
    ScriptedPrompts prompts;
    prompts.answer(true);
    Upgrader u;
    QSignalSpy finished(&u, &Upgrader::finished);
    QCOMPARE(run(u, finished), Upgrader::Failed);
    QCOMPARE(prompts.lastText(), kVerifyFailed);
    QCOMPARE(prompts.last()->caption, u"在线更新"_s);
    QCOMPARE(readAll(m_exe), QByteArray("old program"));
    QCOMPARE(QDir(m_dir->filePath(u"portable"_s)).entryList(QDir::Files | QDir::Hidden),
        (QStringList{u"portable"_s, u"veskcont"_s}));
    QCOMPARE(prompts.pendingAnswers(), 0);
}

// answers of the server -> the message
void TestUpgrader::serverAnswers_data()
{
    QTest::addColumn<int>("case_");
    QTest::addColumn<QString>("text");
    QTest::newRow("no update") << 0 << u"当前已是最新版本，无需更新。"_s;
    QTest::newRow("missing information file") << 1 << u"更新服务器上找不到更新信息文件。"_s;
    QTest::newRow("missing download") << 2 << u"更新服务器上找不到更新文件。"_s;
    QTest::newRow("host unreachable") << 3 << u"无法连接到更新服务器，请检查网络连接。"_s;
    QTest::newRow("connection lost") << 4 << u"与更新服务器的连接已断开，更新未完成。"_s;
    QTest::newRow("unreadable information file") << 5 << u"更新信息文件的内容无效，无法更新。"_s;
    QTest::newRow("newer version without its download") << 7 << u"更新信息文件的内容无效，无法更新。"_s;
    QTest::newRow("login refused") << 6 << u"更新服务器要求登录，未能通过验证。"_s;
}

void TestUpgrader::serverAnswers()
{
    QFETCH(int, case_);
    QFETCH(QString, text);
    const QByteArray sha = QCryptographicHash::hash(m_payload, QCryptographicHash::Sha256);
    const QByteArray info = infoText(2830, "files/veskcont-2830", m_payload.size(), sha, m_key.sign(m_payload));
    ScriptedPrompts prompts;
    Upgrader u;
    QSignalSpy finished(&u, &Upgrader::finished);
    switch (case_) {
    case 0:
        m_server->route(
            "/update/f_veskcont.inf", {200, infoText(Upgrader::currentVersion, "x", 1, sha, m_key.sign(m_payload))});
        break;
    case 1:
        break;
    case 2:
        m_server->route("/update/f_veskcont.inf", {200, info});
        prompts.answer(true);
        break;
    case 3: {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        const quint16 port = closed.serverPort();
        closed.close();
        u.setExecutable(m_exe);
        u.setPublicKey(m_key.pk);
        u.setInfoUrl(QUrl(u"http://127.0.0.1:%1/update/f_veskcont.inf"_s.arg(port)));
        u.start();
        QVERIFY(finished.wait(10000));
        QCOMPARE(prompts.texts(), QStringList{text});
        return;
    }
    case 4:
        m_server->route("/update/f_veskcont.inf", {200, info});
        m_server->route("/update/files/veskcont-2830", {200, QByteArray(), 0, true});
        prompts.answer(true);
        break;
    case 5:
        m_server->route("/update/f_veskcont.inf", {200, "<html>hello</html>"});
        break;
    case 7:
        m_server->route("/update/f_veskcont.inf", {200, "[update]\nVersion=2830\nURL=x\n"});
        break;
    case 6: {
        LocalHttpServer::Response r{401, "no"};
        r.extraHeaders = "WWW-Authenticate: Basic realm=\"update\"\r\n";
        m_server->route("/update/f_veskcont.inf", r);
        prompts.answer(u"user"_s).answer(u"secret"_s);
        break;
    }
    }
    QCOMPARE(run(u, finished), case_ == 0 ? Upgrader::NoUpdate : Upgrader::Failed);
    QCOMPARE(prompts.lastText(), text);
    QCOMPARE(prompts.pendingAnswers(), 0);
    QCOMPARE(readAll(m_exe), QByteArray("old program"));
    if (case_ == 6) {
        QCOMPARE(m_server->requests.size(), 2);
        QCOMPARE(
            m_server->requests.last().headers.value("authorization"), "Basic " + QByteArray("user:secret").toBase64());
    }
}

void TestUpgrader::declinedDownloadsNothing()
{
    const QByteArray sha = QCryptographicHash::hash(m_payload, QCryptographicHash::Sha256);
    serveRelease(2830, m_payload, m_payload.size(), sha, m_key.sign(m_payload));
    ScriptedPrompts prompts;
    prompts.answer(false);
    Upgrader u;
    QSignalSpy finished(&u, &Upgrader::finished);
    QCOMPARE(run(u, finished), Upgrader::Declined);
    QCOMPARE(m_server->requests.size(), 1);
    QCOMPARE(readAll(m_exe), QByteArray("old program"));
}

void TestUpgrader::savedToDownloadsWhenNotPortable()
{
    const QByteArray sha = QCryptographicHash::hash(m_payload, QCryptographicHash::Sha256);
    serveRelease(2830, m_payload, m_payload.size(), sha, m_key.sign(m_payload));
    const QString downloads = m_dir->filePath(u"Downloads"_s);
    QDir().mkpath(downloads);
    QFile taken(downloads + u"/veskcont-2830"_s);
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    ScriptedPrompts prompts;
    prompts.answer(true);
    Upgrader u;
    u.setPortable(false);
    u.setDownloadsDir(downloads);
    QSignalSpy finished(&u, &Upgrader::finished);
    QCOMPARE(run(u, finished), Upgrader::Saved);
    // A file of that name is never overwritten.
    const QString saved = downloads + u"/veskcont-2830(1)"_s;
    QCOMPARE(u.resultPath(), saved);
    QCOMPARE(readAll(saved), m_payload);
    QCOMPARE(readAll(downloads + u"/veskcont-2830"_s), QByteArray());
    QCOMPARE(prompts.lastText(), u"新版本已下载到：\n%1\n请关闭本程序后安装。"_s.arg(saved));
    QCOMPARE(prompts.openedUrls, QList<QUrl>{QUrl::fromLocalFile(downloads)});
    QCOMPARE(readAll(m_exe), QByteArray("old program"));
    QCOMPARE(QDir(m_dir->filePath(u"tmp"_s)).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestUpgrader::cancelledDownloadLeavesNothing()
{
    const QByteArray sha = QCryptographicHash::hash(m_payload, QCryptographicHash::Sha256);
    serveRelease(2830, m_payload, m_payload.size(), sha, m_key.sign(m_payload), 3000);
    ScriptedPrompts prompts;
    prompts.answer(true);
    Upgrader u;
    connect(&u, &Upgrader::downloadStarted, &u, [&u] { QTimer::singleShot(100, &u, &Upgrader::cancel); });
    QSignalSpy finished(&u, &Upgrader::finished);
    QCOMPARE(run(u, finished), Upgrader::Cancelled);
    QCOMPARE(prompts.texts().size(), 1); // only the question
    QCOMPARE(readAll(m_exe), QByteArray("old program"));
    QCOMPARE(QDir(m_dir->filePath(u"portable"_s)).entryList(QDir::Files | QDir::Hidden),
        (QStringList{u"portable"_s, u"veskcont"_s}));
}

// A build without the maker's key neither asks nor downloads.
void TestUpgrader::withoutReleaseKeyUnavailable()
{
    const QByteArray sha = QCryptographicHash::hash(m_payload, QCryptographicHash::Sha256);
    serveRelease(2830, m_payload, m_payload.size(), sha, m_key.sign(m_payload));
    ScriptedPrompts prompts;
    Upgrader u;
    u.setInfoUrl(m_server->url(u"update/f_veskcont.inf"_s));
    u.setExecutable(m_exe);
    u.setPublicKey(QByteArray());
    QSignalSpy finished(&u, &Upgrader::finished);
    u.start();
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().value<Upgrader::Outcome>(), Upgrader::Failed);
    QCOMPARE(prompts.texts(), QStringList{Upgrader::unavailableText()});
    QVERIFY(prompts.lastText().startsWith(u"在线更新不可用"_s));
    QCOMPARE(m_server->requests.size(), 0);
    QCOMPARE(readAll(m_exe), QByteArray("old program"));
    // The default key is the one the build was given, or none.
    if (UpgradeVerifier::builtInPublicKey().isEmpty()) {
        Upgrader plain;
        plain.setInfoUrl(m_server->url(u"update/f_veskcont.inf"_s));
        QSignalSpy ended(&plain, &Upgrader::finished);
        plain.start();
        QVERIFY(ended.wait(10000));
        QCOMPARE(m_server->requests.size(), 0);
    }
}

QTEST_GUILESS_MAIN(TestUpgrader)
#include "tst_upgrader.moc"
