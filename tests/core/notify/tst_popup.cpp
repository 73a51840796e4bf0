#include "notify/Notifier.h"
#include "app/AppState.h"
#include "notify/Popup.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Records what core asked for, with the placement and seconds in force.
struct RecordingNotifier : Notifier {
    struct Shown {
        QString text;
        PopupKind kind;
        QString target;
        bool link;
        int placement;
        int seconds;
    };
    QList<Shown> shown;
    RecordingNotifier() { Notifier::install(this); }
    ~RecordingNotifier() override { Notifier::install(nullptr); }
    void showPopup(const QString &text, PopupKind kind) override
    {
        shown.append({text, kind, QString(), false, appState().popupPlacement, appState().popupSeconds});
    }
    void showLinkPopup(const QString &text, const QString &target) override
    {
        shown.append({text, PopupKind::Info, target, true, appState().popupPlacement, appState().popupSeconds});
    }
};
} // namespace

class TestPopup : public QObject {
    Q_OBJECT
private slots:
    void initialSettings();
    void silentBeforeInstall();
    void requestsReachTheNotifier();
    void settingsStayInForce();
};

void TestPopup::initialSettings()
{
    QCOMPARE(appState().popupPlacement, 3);
    QCOMPARE(appState().popupSeconds, 5);
}

void TestPopup::silentBeforeInstall()
{
    showPopup(u" 操作成功!"_s, PopupKind::SystemTip);
    showLinkPopup(u"公告"_s, u"https://example.com/"_s);
    RecordingNotifier rec;
    QVERIFY(rec.shown.isEmpty());
}

void TestPopup::requestsReachTheNotifier()
{
    RecordingNotifier rec;
    showPopup(u" 操作成功!"_s, PopupKind::SystemTip);
    showLinkPopup(u"新版本公告"_s, u"https://example.com/news"_s);
    QCOMPARE(rec.shown.size(), 2);
    QCOMPARE(rec.shown[0].text, u" 操作成功!"_s);
    QCOMPARE(rec.shown[0].kind, PopupKind::SystemTip);
    QVERIFY(!rec.shown[0].link);
    QCOMPARE(rec.shown[1].kind, PopupKind::Info);
    QVERIFY(rec.shown[1].link);
    QCOMPARE(rec.shown[1].target, u"https://example.com/news"_s);
}

void TestPopup::settingsStayInForce()
{
    // A form sets 3 and 2 and never restores them; the next caller that
    // sets nothing gets the same.
    RecordingNotifier rec;
    appState().popupPlacement = 0;
    appState().popupSeconds = 2;
    showPopup(u"a"_s, PopupKind::SystemTip);
    showPopup(u"b"_s, PopupKind::Info);
    QCOMPARE(rec.shown[1].placement, 0);
    QCOMPARE(rec.shown[1].seconds, 2);
    appState().popupPlacement = DefaultPopupPlacement;
    appState().popupSeconds = DefaultPopupSeconds;
}

QTEST_GUILESS_MAIN(TestPopup)
#include "tst_popup.moc"
