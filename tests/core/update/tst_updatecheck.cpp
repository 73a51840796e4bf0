#include "update/UpdateCheck.h"
#include "update/UpdateQuery.h"
#include "update/UpdateReply.h"

#include "app/AppEnv.h"
#include "app/AppState.h"
#include "notify/Notifier.h"
#include "support/LocalHttpServer.h"

#include <QSignalSpy>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
struct RecordingNotifier : Notifier {
    struct Shown {
        QString text, target;
        int placement, seconds;
    };
    QList<Shown> shown;
    RecordingNotifier() { Notifier::install(this); }
    ~RecordingNotifier() override { Notifier::install(nullptr); }
    void showPopup(const QString &, PopupKind) override { QFAIL("plain pop-up not expected"); }
    void showLinkPopup(const QString &text, const QString &target) override
    {
        shown.append({text, target, appState().popupPlacement, appState().popupSeconds});
    }
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

const QByteArray kUpgrade
    = "<HaveUpgrade>1<Version>2830</Version><LastUpdate>20260101</LastUpdate><UpComment>a\\nb</UpComment>"
      "<UpURL>http://example.invalid/dl</UpURL>";
} // namespace

class TestUpdateCheck : public QObject {
    Q_OBJECT
private slots:
    void init();
    void replyFields_data();
    void replyFields();
    void noticeLines_data();
    void noticeLines();
    void queryBody();
    void diskModel();
    void osText();
    void serverAddress_data();
    void serverAddress();
    void requestReachesServer();
    void failedRequestsAreSilent_data();
    void failedRequestsAreSilent();
    void replyOf64KbIsRead();
    void handleReply_data();
    void handleReply();

private:
    QTemporaryDir m_dir;
};

void TestUpdateCheck::init()
{
    AppEnv::setAppDir(m_dir.path());
    QFile::remove(m_dir.filePath(u"Config.ini"_s));
    appState() = AppState();
}

// reply text -> the fields read from it
void TestUpdateCheck::replyFields_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("haveUpgrade");
    QTest::addColumn<bool>("haveBroadcast");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("upComment");

    QTest::newRow("plain") << u"<HaveUpgrade>1<Version>2830</Version><UpComment>x</UpComment>"_s << true << false
                           << u"2830"_s << u"x"_s;
    QTest::newRow("tags before the first empty line are ignored")
        << u"<HaveUpgrade>1<Version>1111</Version>\n\n<HaveBroadcast>1<Version>2222</Version>"_s << false << true
        << u"2222"_s << QString();
    QTest::newRow("empty line after CR only and CR LF")
        << u"<HaveUpgrade>1\r\r\n<HaveBroadcast>1"_s << false << true << QString() << QString();
    QTest::newRow("a single leading empty line: read whole")
        << u"\r\n<HaveUpgrade>1<Version>2830</Version>"_s << true << false << u"2830"_s << QString();
    QTest::newRow("flag 10 counts as set") << u"<HaveUpgrade>10"_s << true << false << QString() << QString();
    QTest::newRow("flag blank then 1 is not set") << u"<HaveUpgrade> 1"_s << false << false << QString() << QString();
    QTest::newRow("flag at the very end") << u"<HaveUpgrade>"_s << false << false << QString() << QString();
    QTest::newRow("first occurrence counts")
        << u"<HaveUpgrade>0<HaveUpgrade>1<Version>1</Version><Version>2</Version>"_s << false << false << u"1"_s
        << QString();
    QTest::newRow("closing before opening leaves it empty")
        << u"</Version>x<Version>2830</Version>"_s << false << false << QString() << QString();
    QTest::newRow("missing closing tag") << u"<Version>2830"_s << false << false << QString() << QString();
    QTest::newRow("tags are case-sensitive")
        << u"<haveupgrade>1<version>2830</version>"_s << false << false << QString() << QString();
    QTest::newRow("text spans lines") << u"<UpComment>a\nb</UpComment>"_s << false << false << QString() << u"a\r\nb"_s;
    QTest::newRow("no tags") << u"<html>502 Bad Gateway</html>"_s << false << false << QString() << QString();
}

void TestUpdateCheck::replyFields()
{
    QFETCH(QString, reply);
    const UpdateReply r = UpdateReply::fromReply(reply);
    QTEST(r.haveUpgrade, "haveUpgrade");
    QTEST(r.haveBroadcast, "haveBroadcast");
    QTEST(r.version, "version");
    QTEST(r.upComment, "upComment");
}

void TestUpdateCheck::noticeLines_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QStringList>("lines");
    const QString rule = QString(u"Ver 2.8.3.0 Build 77"_s.size() + 10, u'-');
    QTest::newRow("trailing separator gives an empty last line")
        << u"2830"_s << u"a\\nb\\n"_s << QStringList{u"Ver 2.8.3.0 Build 77"_s, rule, u"a"_s, u"b"_s, QString()};
    QTest::newRow("empty notes add no line") << u"2830"_s << QString() << QStringList{u"Ver 2.8.3.0 Build 77"_s, rule};
    QTest::newRow("only the first four characters")
        << u"283015"_s << u"x"_s << QStringList{u"Ver 2.8.3.0 Build 77"_s, rule, u"x"_s};
    QTest::newRow("short version shows its parts")
        << u"29"_s << QString() << QStringList{u"Ver 2.9 Build 77"_s, QString(26, u'-')};
}

void TestUpdateCheck::noticeLines()
{
    QFETCH(QString, version);
    QFETCH(QString, comment);
    UpdateReply r;
    r.version = version;
    r.lastUpdate = u"77"_s;
    r.upComment = comment;
    QTEST(r.noticeLines(), "lines");
}

void TestUpdateCheck::queryBody()
{
    QCOMPARE(UpdateQuery::build(QString(), u"Debian GNU/Linux 12 (bookworm) 64-bit 6.1.0-18-amd64"_s),
        QByteArray("&sname=VeskCont&svar=2820&disk=&osver=Debian%20GNU%2FLinux%2012%20%28bookworm%29%2064-bit%206.1.0-"
                   "18-amd64"));
    // Separators and non-ASCII in a value cannot break the form.
    QCOMPARE(UpdateQuery::build(u"A&B=C 硬盘"_s, u"x"_s),
        QByteArray("&sname=VeskCont&svar=2820&disk=A%26B%3DC%20%E7%A1%AC%E7%9B%98&osver=x"));
}

void TestUpdateCheck::diskModel()
{
    QTemporaryDir sys;
    const QString block = sys.filePath(u"block"_s);
    QCOMPARE(UpdateQuery::diskModelText(block), QString()); // no folder at all
    QDir().mkpath(block + u"/loop0/device"_s);
    writeFile(block + u"/loop0/device/model"_s, "loop");
    QDir().mkpath(block + u"/sdb/device"_s);
    writeFile(block + u"/sdb/device/model"_s, "Second");
    QDir().mkpath(block + u"/sda"_s);
    // The first disk has no readable model: empty, not the second disk's.
    QCOMPARE(UpdateQuery::diskModelText(block), QString());
    writeFile(block + u"/sda/device/model"_s, "  Samsung SSD 870  \n");
    QCOMPARE(UpdateQuery::diskModelText(block), u"Samsung SSD 870"_s);
}

void TestUpdateCheck::osText()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"os-release"_s);
    writeFile(file, "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n");
    QCOMPARE(UpdateQuery::prettyNameFrom(file), u"Debian GNU/Linux 12 (bookworm)"_s);
    QCOMPARE(UpdateQuery::osVersionText(u"Debian GNU/Linux 12 (bookworm)"_s, true, u"6.1.0-18-amd64"_s),
        u"Debian GNU/Linux 12 (bookworm) 64-bit 6.1.0-18-amd64"_s);
    QCOMPARE(UpdateQuery::osVersionText(u"X"_s, false, u"5"_s), u"X 32-bit 5"_s);
    QCOMPARE(UpdateQuery::prettyNameFrom(dir.filePath(u"missing"_s)), QString());
}

// Config.ini's UpdateServer -> the request's address
void TestUpdateCheck::serverAddress_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("url");
    QTest::newRow("no key: the maker's site") << QByteArray() << u"http://www.veskcont.com/update/u_veskcont.php"_s;
    QTest::newRow("folder without slash") << QByteArray("[system]\nUpdateServer=https://u.example.org/vesk\n")
                                          << u"https://u.example.org/vesk/update/u_veskcont.php"_s;
    QTest::newRow("bare host name") << QByteArray("[SYSTEM]\nupdateserver = u.example.org\n")
                                    << u"http://u.example.org/update/u_veskcont.php"_s;
}

void TestUpdateCheck::serverAddress()
{
    QFETCH(QByteArray, ini);
    AppEnv::setUpdateServer(u"http://www.veskcont.com/"_s);
    if (!ini.isEmpty())
        writeFile(m_dir.filePath(u"Config.ini"_s), ini);
    QTEST(UpdateCheck::serverPath(u"update/u_veskcont.php"_s).toString(), "url");
}

void TestUpdateCheck::requestReachesServer()
{
    LocalHttpServer server;
    // A GBK reply (not UTF-8) reads as GB18030.
    QStringEncoder gbk("GB18030");
    const QByteArray reply
        = "HTTP junk\r\n\r\n<HaveBroadcast>1<BroadComment>" + QByteArray(gbk(u"公告"_s)) + "</BroadComment>";
    server.route("/sub/update/u_veskcont.php", {200, reply});
    writeFile(m_dir.filePath(u"Config.ini"_s),
        "[system]\r\nUpdateServer=" + server.base().toUtf8() + "sub\r\nCheckUpdate=1\r\n");

    UpdateCheck check;
    QSignalSpy arrived(&check, &UpdateCheck::replyArrived);
    QSignalSpy finished(&check, &UpdateCheck::finished);
    check.send();
    QVERIFY(check.isRunning());
    QVERIFY(finished.wait(5000));
    QCOMPARE(arrived.size(), 1);
    QCOMPARE(arrived.at(0).at(0).toString(),
        QString::fromLatin1("HTTP junk\r\n\r\n<HaveBroadcast>1<BroadComment>") + u"公告</BroadComment>"_s);

    QCOMPARE(server.requests.size(), 1);
    const LocalHttpServer::Request &req = server.requests.first();
    QCOMPARE(req.method, QByteArray("POST"));
    QCOMPARE(req.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(req.body, UpdateQuery::buildForThisSystem());
    QVERIFY(req.body.startsWith("&sname=VeskCont&svar=2820&disk="));
    QVERIFY(req.body.contains("&osver="));
    // The configured server is read, not written back.
    QCOMPARE(AppEnv::updateServer(), server.base() + u"sub"_s);
}

void TestUpdateCheck::failedRequestsAreSilent_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("omitLength");
    QTest::addColumn<bool>("hangUp");
    const QByteArray big = kUpgrade + QByteArray(UpdateCheck::maxReplyBytes, ' ');
    QTest::newRow("error status") << 500 << kUpgrade << 0 << false << false;
    QTest::newRow("not found") << 404 << kUpgrade << 0 << false << false;
    QTest::newRow("bigger than 64 KB, announced") << 200 << big << 0 << false << false;
    QTest::newRow("bigger than 64 KB, unannounced") << 200 << big << 0 << true << false;
    QTest::newRow("slower than the limit") << 200 << kUpgrade << 3000 << false << false;
    QTest::newRow("connection closed") << 200 << QByteArray() << 0 << false << true;
}

void TestUpdateCheck::failedRequestsAreSilent()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, delayMs);
    QFETCH(bool, omitLength);
    QFETCH(bool, hangUp);
    LocalHttpServer server;
    LocalHttpServer::Response r{status, body, delayMs, hangUp};
    r.omitLength = omitLength;
    server.route("/update/u_veskcont.php", r);

    UpdateCheck check;
    check.setTimeout(500);
    QSignalSpy arrived(&check, &UpdateCheck::replyArrived);
    QSignalSpy finished(&check, &UpdateCheck::finished);
    check.send(server.url(u"update/u_veskcont.php"_s), "&sname=VeskCont");
    QVERIFY(finished.wait(5000));
    QCOMPARE(arrived.size(), 0);
    QCOMPARE(finished.size(), 1);
    QVERIFY(!check.isRunning());
}

void TestUpdateCheck::replyOf64KbIsRead()
{
    LocalHttpServer server;
    const QByteArray exact = kUpgrade + QByteArray(UpdateCheck::maxReplyBytes - kUpgrade.size(), ' ');
    server.route("/u", {200, exact});
    UpdateCheck check;
    QSignalSpy arrived(&check, &UpdateCheck::replyArrived);
    check.send(server.url(u"u"_s), "&sname=VeskCont");
    QVERIFY(arrived.wait(5000));
    QCOMPARE(arrived.at(0).at(0).toString().toLatin1(), exact);
}

// what the reply says, the notice flag -> notice shown, pop-up shown
void TestUpdateCheck::handleReply_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("checkUpdate");
    QTest::addColumn<bool>("notice");
    QTest::addColumn<QString>("popupText");
    QTest::addColumn<QString>("popupTarget");

    const QString upgrade = QString::fromLatin1(kUpgrade);
    QTest::newRow("upgrade, notices on") << upgrade << true << true << QString() << QString();
    QTest::newRow("upgrade, notices off") << upgrade << false << false << QString() << QString();
    QTest::newRow("upgrade, file link dropped")
        << QString(upgrade).replace(u"http://example.invalid/dl"_s, u"file:///tmp/x"_s) << true << true << QString() << QString();
    QTest::newRow("announcement")
        << u"<HaveBroadcast>1<BroadComment>停机维护</BroadComment><BroadURL>http://x.invalid/n</BroadURL>"_s << false
        << false << u"停机维护"_s << u"http://x.invalid/n"_s;
    QTest::newRow("announcement, https link")
        << u"<HaveBroadcast>1<BroadComment>a</BroadComment><BroadURL>https://x.invalid/n</BroadURL>"_s << false
        << false << u"a"_s << u"https://x.invalid/n"_s;
    QTest::newRow("announcement, file link dropped")
        << u"<HaveBroadcast>1<BroadComment>a</BroadComment><BroadURL>file:///etc/passwd</BroadURL>"_s << false
        << false << u"a"_s << QString();
    QTest::newRow("announcement, local path dropped")
        << u"<HaveBroadcast>1<BroadComment>a</BroadComment><BroadURL>/home/u/run.sh</BroadURL>"_s << false << false
        << u"a"_s << QString();
    QTest::newRow("announcement, other scheme dropped")
        << u"<HaveBroadcast>1<BroadComment>a</BroadComment><BroadURL>smb://host/share</BroadURL>"_s << false
        << false << u"a"_s << QString();
    QTest::newRow("announcement without text") << u"<HaveBroadcast>1"_s << false << false << QString() << QString();
    QTest::newRow("both") << upgrade + u"<HaveBroadcast>1<BroadComment>b</BroadComment>"_s << true << true << u"b"_s
                          << QString();
    QTest::newRow("no tags") << u"hello"_s << true << false << QString() << QString();
}

void TestUpdateCheck::handleReply()
{
    QFETCH(QString, reply);
    QFETCH(bool, checkUpdate);
    QFETCH(bool, notice);
    QFETCH(QString, popupText);
    QFETCH(QString, popupTarget);
    appState().settings.checkUpdate = checkUpdate;
    RecordingNotifier notifier;
    QList<UpdateReply> notices;
    const UpdateReply r = UpdateCheck::handleReply(reply, [&](const UpdateReply &u) {
        // The notice comes before the announcement.
        QVERIFY(notifier.shown.isEmpty());
        notices.append(u);
    });
    QCOMPARE(notices.size(), notice ? 1 : 0);
    if (notice) {
        QCOMPARE(notices.first().version, u"2830"_s);
        QCOMPARE(notices.first().upUrl, reply.contains(u"file:"_s) ? QString() : u"http://example.invalid/dl"_s);
    }
    QCOMPARE(notifier.shown.size(), r.haveBroadcast ? 1 : 0);
    if (r.haveBroadcast) {
        QCOMPARE(notifier.shown.first().text, popupText);
        QCOMPARE(notifier.shown.first().target, popupTarget);
        QCOMPARE(notifier.shown.first().placement, 3);
        QCOMPARE(notifier.shown.first().seconds, 10);
        QCOMPARE(appState().popupSeconds, 10);
    } else {
        QCOMPARE(appState().popupSeconds, AppState().popupSeconds);
    }
}

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
