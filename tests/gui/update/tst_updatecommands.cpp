#include "update/UpdateCommands.h"
#include "update/UpgradeVerifier.h"
#include "update/Upgrader.h"
#include "update/UpdateNoticeDialog.h"
#include "app/ObjectNames.h"

#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/ConfigIni.h"
#include "app/Endpoints.h"
#include "notify/Notifier.h"
#include "support/LocalHttpServer.h"
#include "support/ScriptedPrompts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
struct RecordingNotifier : Notifier {
    QStringList texts, targets;
    QList<int> placements, seconds;
    RecordingNotifier() { Notifier::install(this); }
    ~RecordingNotifier() override { Notifier::install(nullptr); }
    void showPopup(const QString &, PopupKind) override { }
    void showLinkPopup(const QString &text, const QString &target) override
    {
        texts << text;
        targets << target;
        placements << appState().popupPlacement;
        seconds << appState().popupSeconds;
    }
};

UpdateReply sampleReply()
{
    UpdateReply r;
    r.haveUpgrade = true;
    r.version = u"2830"_s;
    r.lastUpdate = u"20261201"_s;
    r.upComment = u"修正备份\\n提速\\n"_s;
    r.upUrl = u"http://example.invalid/download"_s;
    return r;
}

// Runs check against the notice dialog once it is up, then closes it. The
// polling stops when the watcher goes out of scope.
struct NoticeWatcher : QObject {
    bool seen = false;
    std::function<void(UpdateNoticeDialog *)> check;
    explicit NoticeWatcher(std::function<void(UpdateNoticeDialog *)> c) : check(std::move(c)) { poll(); }
    void poll()
    {
        QTimer::singleShot(0, this, [this] {
            auto *dlg = qobject_cast<UpdateNoticeDialog *>(QApplication::activeModalWidget());
            if (!dlg) {
                poll();
                return;
            }
            seen = true;
            check(dlg);
            dlg->findChild<QPushButton *>(ObjectNames::btnCloseNotice)->click();
        });
    }
};
} // namespace

class TestUpdateCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void noticeDialog();
    void noMorePromptWritesTheFlag();
    void visitPage_data();
    void visitPage();
    void switchNoticesOn();
    void startupReplyShowsNoticeAndAnnouncement();
    void noticesOffShowOnlyTheAnnouncement();
    void updateNowRunsTheUpgrade();

private:
    QTemporaryDir m_dir;
    QString m_ini;
};

void TestUpdateCommands::init()
{
    AppEnv::setAppDir(m_dir.path());
    m_ini = m_dir.filePath(u"Config.ini"_s);
    QFile::remove(m_ini);
    appState() = AppState();
}

void TestUpdateCommands::noticeDialog()
{
    UpdateNoticeDialog dlg(sampleReply());
    QCOMPARE(dlg.objectName(), ObjectNames::TFupgrade);
    QCOMPARE(dlg.windowTitle(), u"更新提示"_s);
    QCOMPARE(dlg.minimumSize(), QSize(523, 458));
    QVERIFY(dlg.windowFlags() & Qt::WindowMaximizeButtonHint);
    auto *notes = dlg.findChild<QPlainTextEdit *>(ObjectNames::memUpgradeNotes);
    QVERIFY(notes && notes->isReadOnly());
    const QString first = u"Ver 2.8.3.0 Build 20261201"_s;
    QCOMPARE(notes->toPlainText(),
        QStringList({first, QString(first.size() + 10, u'-'), u"修正备份"_s, u"提速"_s, QString()}).join(u'\n'));
    QVERIFY(dlg.findChild<QPushButton *>(ObjectNames::btnCloseNotice)->isDefault());
    QCOMPARE(dlg.findChild<QPushButton *>(ObjectNames::btnVisitUpdatePage)->text(), u"访问更新页面(&W)"_s);
    QCOMPARE(dlg.findChild<QPushButton *>(ObjectNames::btnUpdateNow)->text(), u"立即更新(&D)"_s);
    QCOMPARE(dlg.findChild<QCheckBox *>(ObjectNames::chkNoMorePrompt)->text(), u"以后不再提示"_s);
}

void TestUpdateCommands::noMorePromptWritesTheFlag()
{
    appState().settings.checkUpdate = true;
    UpdateNoticeDialog dlg(sampleReply());
    auto *box = dlg.findChild<QCheckBox *>(ObjectNames::chkNoMorePrompt);
    box->click();
    QCOMPARE(appState().settings.checkUpdate, false);
    QCOMPARE(ConfigIni(m_ini).readText(u"system"_s, u"CheckUpdate"_s), u"0"_s);
    box->click();
    QCOMPARE(appState().settings.checkUpdate, true);
    QCOMPARE(ConfigIni(m_ini).readText(u"system"_s, u"CheckUpdate"_s), u"1"_s);
}

void TestUpdateCommands::visitPage_data()
{
    QTest::addColumn<QString>("upUrl");
    QTest::addColumn<QUrl>("opened");
    QTest::newRow("update page") << u"http://example.invalid/download"_s << QUrl(u"http://example.invalid/download"_s);
    QTest::newRow("maker's site when empty") << QString() << QUrl(Endpoints::webSite());
    QTest::newRow("https page") << u"https://example.invalid/d"_s << QUrl(u"https://example.invalid/d"_s);
    QTest::newRow("file link: maker's site") << u"file:///etc/passwd"_s << QUrl(Endpoints::webSite());
    QTest::newRow("local path: maker's site") << u"/usr/bin/xterm"_s << QUrl(Endpoints::webSite());
}

void TestUpdateCommands::visitPage()
{
    QFETCH(QString, upUrl);
    UpdateReply r = sampleReply();
    r.upUrl = upUrl;
    ScriptedPrompts prompts;
    UpdateNoticeDialog dlg(r);
    dlg.findChild<QPushButton *>(ObjectNames::btnVisitUpdatePage)->click();
    QTEST(prompts.openedUrls.value(0), "opened");
}

void TestUpdateCommands::switchNoticesOn()
{
    ScriptedPrompts prompts;
    QWidget window;
    UpdateCommands commands(&window);
    QCOMPARE(commands.checkAtStartAction()->objectName(), ObjectNames::TBXItem2);
    commands.checkAtStartAction()->trigger();
    QVERIFY(appState().settings.checkUpdate);
    QCOMPARE(ConfigIni(m_ini).readText(u"system"_s, u"CheckUpdate"_s), u"1"_s);
    QCOMPARE(prompts.texts(), QStringList{u"设置开机检查更新成功。"_s});
    QCOMPARE(prompts.last()->caption, u"提示"_s);
    QCOMPARE(prompts.last()->icon, PromptIcon::Information);
}

void TestUpdateCommands::startupReplyShowsNoticeAndAnnouncement()
{
    LocalHttpServer server;
    server.route("/update/u_veskcont.php",
        {200,
            "<HaveUpgrade>1<Version>2830</Version><LastUpdate>9</LastUpdate><UpComment>x</UpComment>"
            "<HaveBroadcast>1<BroadComment>新功能</BroadComment><BroadURL>http://example.invalid/n</BroadURL>"});
    AppEnv::setUpdateServer(server.base());
    appState().settings.checkUpdate = true;
    RecordingNotifier notifier;
    QWidget window;
    UpdateCommands commands(&window);
    QSignalSpy handled(&commands, &UpdateCommands::replyHandled);
    NoticeWatcher watcher([&](UpdateNoticeDialog *dlg) {
        QCOMPARE(dlg->notesBox()->toPlainText(), u"Ver 2.8.3.0 Build 9\n"_s + QString(29, u'-') + u"\nx"_s);
        QVERIFY(notifier.texts.isEmpty()); // the notice comes first
    });
    commands.checkForUpdate();
    QVERIFY(handled.wait(5000));
    QVERIFY(watcher.seen);
    QCOMPARE(notifier.texts, QStringList{u"新功能"_s});
    QCOMPARE(notifier.targets, QStringList{u"http://example.invalid/n"_s});
    QCOMPARE(notifier.placements, QList<int>{3});
    QCOMPARE(notifier.seconds, QList<int>{10});
}

void TestUpdateCommands::noticesOffShowOnlyTheAnnouncement()
{
    LocalHttpServer server;
    server.route("/update/u_veskcont.php", {200, "<HaveUpgrade>1<Version>2830</Version><HaveBroadcast>1"});
    AppEnv::setUpdateServer(server.base());
    RecordingNotifier notifier;
    QWidget window;
    UpdateCommands commands(&window);
    QSignalSpy handled(&commands, &UpdateCommands::replyHandled);
    NoticeWatcher watcher([](UpdateNoticeDialog *) {});
    commands.checkForUpdate();
    QVERIFY(handled.wait(5000));
    QVERIFY(!watcher.seen);
    QCOMPARE(notifier.texts, QStringList{QString()});
}

void TestUpdateCommands::updateNowRunsTheUpgrade()
{
    LocalHttpServer server;
    server.route("/update/f_veskcont.inf", {200, "[update]\nVersion=2820\n"});
    AppEnv::setUpdateServer(server.base());
    ScriptedPrompts prompts;
    QWidget window;
    UpdateCommands commands(&window);
    QCOMPARE(commands.onlineUpdateAction()->objectName(), ObjectNames::bxItem4);
    // A build without the release key says so and asks the server nothing.
    const bool keyBuiltIn = !UpgradeVerifier::builtInPublicKey().isEmpty();
    NoticeWatcher watcher([&](UpdateNoticeDialog *dlg) {
        dlg->findChild<QPushButton *>(ObjectNames::btnUpdateNow)->click();
        if (keyBuiltIn) {
            QTRY_COMPARE(server.requests.size(), 1);
            QTRY_COMPARE(prompts.texts(), QStringList{u"当前已是最新版本，无需更新。"_s});
        } else {
            QTRY_COMPARE(prompts.texts(), QStringList{Upgrader::unavailableText()});
            QCOMPARE(server.requests.size(), 0);
        }
    });
    commands.showNotice(sampleReply());
    QVERIFY(watcher.seen);
    if (keyBuiltIn)
        QCOMPARE(server.requests.first().path, QByteArray("/update/f_veskcont.inf"));
}

QTEST_MAIN(TestUpdateCommands)
#include "tst_updatecommands.moc"
