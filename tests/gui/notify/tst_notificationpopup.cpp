#include "notify/Popup.h"
#include "app/AppState.h"
#include "app/ObjectNames.h"
#include "notify/QtNotifier.h"
#include "notify/NotificationPopup.h"
#include "support/ScriptedPrompts.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
QRect wa() { return NotificationPopup::workArea(); }
int waRight() { return wa().x() + wa().width(); }
int waBottom() { return wa().y() + wa().height(); }

// Steps the slide-in by hand until the pop-up rests; returns the positions.
QList<QPoint> slideIn(NotificationPopup *m)
{
    QList<QPoint> seen{m->pos()};
    for (int i = 0; i < 1000 && m->state() == NotificationPopup::State::SlidingIn; ++i) {
        m->slideInTick();
        seen << m->pos();
    }
    return seen;
}

QList<QPoint> slideOut(NotificationPopup *m)
{
    QList<QPoint> seen{m->pos()};
    for (int i = 0; i < 1000 && m->isVisible(); ++i) {
        m->slideOutTick();
        seen << m->pos();
    }
    return seen;
}

QLabel *label(NotificationPopup *m, const char *name) { return m->findChild<QLabel *>(QLatin1String(name)); }

QString longText() { return u"合同“青杉办公楼二期装修工程”已到期，请尽快与甲方联系续签事宜并核对尚未收回的款项。"_s; }
} // namespace

class TestNotificationPopup : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void placements_data();
    void placements();
    void slideStepsSpeedUpAndSlowDown();
    void timersRunThroughStates();
    void popupSecondsStayInForce();
    void kinds_data();
    void kinds();
    void longTextGrowsWindow_data();
    void longTextGrowsWindow();
    void clickToLeave_data();
    void clickToLeave();
    void linkClick_data();
    void linkClick();
    void quickSuccessionOverlaps();
    void keepsKeyboardFocus();
    void coreRequestsShowPopups();
    void textStaysDarkUnderLightSkinText();
};

void TestNotificationPopup::cleanup()
{
    NotificationPopup::closeAll();
    Notifier::install(nullptr);
    appState().popupPlacement = DefaultPopupPlacement;
    appState().popupSeconds = DefaultPopupSeconds;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(NotificationPopup::popups().isEmpty());
}

void TestNotificationPopup::placements_data()
{
    QTest::addColumn<int>("placement");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("rest");
    const int w = NotificationPopup::ClientWidth, h = NotificationPopup::ClientHeight;
    const int midTop = (waBottom() - h) / 2;
    QTest::newRow("0 left") << 0 << QPoint(wa().x() - w + 1, midTop) << QPoint(wa().x(), midTop);
    QTest::newRow("1 right") << 1 << QPoint(waRight() - 1, midTop) << QPoint(waRight() - w, midTop);
    QTest::newRow("2 top") << 2 << QPoint(waRight() - w, wa().y() - h + 1) << QPoint(waRight() - w, wa().y());
    QTest::newRow("3 bottom") << 3 << QPoint(waRight() - w - 5, waBottom() - 1)
                              << QPoint(waRight() - w - 5, waBottom() - h);
    QTest::newRow("7 as bottom") << 7 << QPoint(waRight() - w - 5, waBottom() - 1)
                                 << QPoint(waRight() - w - 5, waBottom() - h);
}

void TestNotificationPopup::placements()
{
    QFETCH(int, placement);
    QFETCH(QPoint, start);
    QFETCH(QPoint, rest);
    appState().popupPlacement = placement;
    QPointer<NotificationPopup> m = NotificationPopup::showPopup(u" 操作成功!"_s, PopupKind::SystemTip);
    QCOMPARE(m->placement(), placement);
    QCOMPARE(m->size(), QSize(NotificationPopup::ClientWidth, NotificationPopup::ClientHeight));
    QCOMPARE(m->pos(), start);
    QVERIFY(m->isVisible());

    const QList<QPoint> in = slideIn(m);
    QCOMPARE(m->state(), NotificationPopup::State::Resting);
    QCOMPARE(m->pos(), rest);
    QVERIFY(wa().contains(m->frameGeometry()));
    // Straight towards the resting place, never past it.
    const QPoint dir = rest - start;
    for (qsizetype i = 1; i < in.size(); ++i) {
        const QPoint d = in[i] - in[i - 1];
        QVERIFY(QPoint::dotProduct(d, dir) >= 0);
        QVERIFY(d.x() * dir.y() == d.y() * dir.x());
    }

    m->leave();
    QCOMPARE(m->state(), NotificationPopup::State::SlidingOut);
    const QList<QPoint> out = slideOut(m);
    const QPoint last = out.last();
    switch (placement) {
    case 0:
        QVERIFY(last.x() <= wa().x() - NotificationPopup::ClientWidth + 2);
        break;
    case 1:
        QVERIFY(last.x() >= waRight() - 2);
        break;
    case 2:
        QVERIFY(last.y() <= wa().y() - NotificationPopup::ClientHeight + 1);
        break;
    default:
        QVERIFY(last.y() >= waBottom() - 2);
        break;
    }
    // It stops at the first position past the limit.
    const QPoint beforeLast = out[out.size() - 2];
    QVERIFY(QPoint::dotProduct(last - beforeLast, dir) < 0);
    QVERIFY(!m->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m.isNull());
    QVERIFY(NotificationPopup::popups().isEmpty());
}

void TestNotificationPopup::slideStepsSpeedUpAndSlowDown()
{
    appState().popupPlacement = 3;
    NotificationPopup *m = NotificationPopup::showPopup(u"x"_s, PopupKind::Info);
    const QList<QPoint> in = slideIn(m);
    QList<int> steps;
    for (qsizetype i = 1; i < in.size(); ++i)
        steps << in[i - 1].y() - in[i].y();
    // counter x 3 div 11 + 1: 1 for ticks 1-3, 2 for 4-7, 3 for 8-10, 4 for 11-14
    const QList<int> expected{1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 5};
    QCOMPARE(steps.mid(0, expected.size()), expected);
    QCOMPARE(std::accumulate(steps.begin(), steps.end(), 0), NotificationPopup::ClientHeight - 1);
    const int reached = m->step();

    m->leave();
    const QList<QPoint> out = slideOut(m);
    QList<int> outSteps;
    for (qsizetype i = 1; i < out.size(); ++i)
        outSteps << out[i].y() - out[i - 1].y();
    QCOMPARE(outSteps.first(), (reached - 1) * 3 / 11 + 1); // leaves at the speed it had
    QVERIFY(std::is_sorted(outSteps.rbegin(), outSteps.rend()));
}

void TestNotificationPopup::timersRunThroughStates()
{
    appState().popupSeconds = 1;
    QPointer<NotificationPopup> m = NotificationPopup::showPopup(u" 操作成功!"_s, PopupKind::SystemTip);
    QList<NotificationPopup::State> changes;
    connect(m, &NotificationPopup::stateChanged, this, [&](NotificationPopup::State s) { changes.append(s); });
    QCOMPARE(m->state(), NotificationPopup::State::SlidingIn);
    QCOMPARE(m->restMilliseconds(), 1000);
    QTRY_COMPARE_WITH_TIMEOUT(m->state(), NotificationPopup::State::Resting, 5000);
    QCOMPARE(m->pos(), m->restingPosition());
    QTRY_VERIFY_WITH_TIMEOUT(m.isNull(), 8000);
    QCOMPARE(changes, (QList{NotificationPopup::State::Resting, NotificationPopup::State::SlidingOut}));
    QVERIFY(NotificationPopup::popups().isEmpty());
}

void TestNotificationPopup::popupSecondsStayInForce()
{
    QCOMPARE(NotificationPopup::showPopup(u"a"_s, PopupKind::Info)->restMilliseconds(), 5000);
    appState().popupSeconds = 2;
    QCOMPARE(NotificationPopup::showPopup(u"b"_s, PopupKind::SystemTip)->restMilliseconds(), 2000);
    QCOMPARE(NotificationPopup::showPopup(u"c"_s, PopupKind::Info)->restMilliseconds(), 2000);
    QCOMPARE(NotificationPopup::popups().size(), 3);
}

void TestNotificationPopup::kinds_data()
{
    QTest::addColumn<PopupKind>("kind");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QColor>("at90"); // column 90 of 179: from + 90 x (to - from) div 179
    QTest::addColumn<QColor>("at177");
    QTest::newRow("0 error") << PopupKind::Error << u"错误"_s << u"imgError"_s << QColor(248, 192, 192) << QColor(241, 130, 130);
    QTest::newRow("1 info") << PopupKind::Info << u"提示"_s << u"imgInfo"_s << QColor(192, 240, 248) << QColor(130, 225, 241);
    QTest::newRow("2 warning") << PopupKind::Warning << u"警告"_s << u"imgWarning"_s << QColor(240, 248, 192) << QColor(225, 241, 130);
    QTest::newRow("3 system") << PopupKind::SystemTip << u"系统提示"_s << u"imgOK"_s << QColor(199, 240, 223) << QColor(145, 225, 191);
    QTest::newRow("7 as info") << PopupKind(7) << u"提示"_s << u"imgInfo"_s << QColor(192, 240, 248) << QColor(130, 225, 241);
}

void TestNotificationPopup::kinds()
{
    QFETCH(PopupKind, kind);
    QFETCH(QString, word);
    QFETCH(QString, icon);
    QFETCH(QColor, at90);
    QFETCH(QColor, at177);
    NotificationPopup *m = NotificationPopup::showPopup(u"text"_s, kind);
    QCOMPARE(m->windowTitle(), u"消息显示窗口"_s);
    QCOMPARE(label(m, "lblIcon")->text(), word);
    QCOMPARE(label(m, "lblIcon")->pos(), QPoint(56, 21));
    QCOMPARE(label(m, "lblIcon")->font().pixelSize(), 12);
    QCOMPARE(label(m, "lblMsg")->font().pixelSize(), 13);
    for (const char *name : {"imgError", "imgWarning", "imgOK", "imgInfo"}) {
        QLabel *img = label(m, name);
        QCOMPARE(img->geometry(), QRect(9, 9, 32, 32));
        QCOMPARE(img->isVisibleTo(m), icon == QLatin1String(name));
    }

    const QImage bg = m->background();
    QCOMPARE(bg.size(), m->size());
    QCOMPARE(bg.pixelColor(1, 30), QColor(255, 255, 255)); // column 1 still white after truncation
    QCOMPARE(bg.pixelColor(90, 5), at90);
    QCOMPARE(bg.pixelColor(177, 60), at177);
    QCOMPARE(bg.pixelColor(90, 70), at90); // the same on every row
    for (const QPoint &edge : {QPoint(0, 40), QPoint(178, 40), QPoint(90, 0), QPoint(90, 91)})
        QCOMPARE(bg.pixelColor(edge), QColor(119, 119, 119));
    // What is painted is that bitmap.
    QCOMPARE(m->grab().toImage().pixelColor(90, 5), at90);
}

void TestNotificationPopup::longTextGrowsWindow_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("grows");
    QTest::newRow("short") << u" 操作成功!"_s << false;
    QTest::newRow("two lines") << u"合同已保存，附件已复制到附件目录。"_s << false;
    QTest::newRow("long") << longText() << true;
    QTest::newRow("ampersands kept") << longText() + u" R&D &&"_s << true;
}

void TestNotificationPopup::longTextGrowsWindow()
{
    QFETCH(QString, text);
    QFETCH(bool, grows);
    appState().popupPlacement = 3;
    NotificationPopup *m = NotificationPopup::showPopup(text, PopupKind::Info);
    QLabel *msg = label(m, "lblMsg");
    QCOMPARE(m->text(), text);
    QCOMPARE(msg->text(), text);
    QCOMPARE(msg->pos(), QPoint(9, 49));
    QCOMPARE(msg->width(), NotificationPopup::MessageWidth);
    QCOMPARE(m->width(), NotificationPopup::ClientWidth);
    // The window grows by what the label grows.
    QCOMPARE(m->height() - msg->height(), NotificationPopup::ClientHeight - NotificationPopup::MessageHeight);
    QCOMPARE(m->height() > NotificationPopup::ClientHeight, grows);
    // The whole text fits in the label.
    QVERIFY(msg->heightForWidth(NotificationPopup::MessageWidth) <= msg->height());
    QCOMPARE(m->background().height(), m->height());

    // Still comes up from below the screen and rests wholly visible.
    QCOMPARE(m->pos().y(), waBottom() - 1);
    slideIn(m);
    QCOMPARE(m->pos().y(), waBottom() - m->height());
    QVERIFY(wa().contains(m->frameGeometry()));
}

void TestNotificationPopup::clickToLeave_data()
{
    QTest::addColumn<PopupKind>("kind");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("resting");
    QTest::addColumn<bool>("leaves");
    QTest::newRow("window, resting") << PopupKind::Info << ObjectNames::TFMsg << true << true;
    QTest::newRow("window, sliding in") << PopupKind::Info << ObjectNames::TFMsg << false << true;
    QTest::newRow("info icon") << PopupKind::Info << u"imgInfo"_s << true << true;
    QTest::newRow("ok icon") << PopupKind::SystemTip << u"imgOK"_s << true << true;
    QTest::newRow("title word") << PopupKind::Error << ObjectNames::lblIcon << true << true;
    QTest::newRow("message text") << PopupKind::Info << ObjectNames::lblMsg << true << false;
    QTest::newRow("message text, sliding in") << PopupKind::Warning << ObjectNames::lblMsg << false << false;
}

void TestNotificationPopup::clickToLeave()
{
    QFETCH(PopupKind, kind);
    QFETCH(QString, target);
    QFETCH(bool, resting);
    QFETCH(bool, leaves);
    NotificationPopup *m = NotificationPopup::showPopup(u"text"_s, kind);
    if (resting)
        slideIn(m);
    else
        m->slideInTick();
    const NotificationPopup::State before = m->state();
    QWidget *w = target == "TFMsg"_L1 ? m : m->findChild<QWidget *>(target);
    QVERIFY(w);
    // On the window itself, click where no child lies.
    const QPoint at = w == m ? QPoint(150, 10) : w->rect().center();
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    QCOMPARE(m->state(), leaves ? NotificationPopup::State::SlidingOut : before);
}

void TestNotificationPopup::linkClick_data()
{
    QTest::addColumn<bool>("link");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QList<QUrl>>("opened");
    QTest::newRow("web address") << true << u"https://www.example.com/notice?id=3"_s
                                 << QList<QUrl>{QUrl(u"https://www.example.com/notice?id=3"_s)};
    QTest::newRow("file") << true << u"/tmp/公告.txt"_s << QList<QUrl>{QUrl::fromLocalFile(u"/tmp/公告.txt"_s)};
    QTest::newRow("empty target") << true << QString() << QList<QUrl>{};
    QTest::newRow("plain pop-up") << false << QString() << QList<QUrl>{};
}

void TestNotificationPopup::linkClick()
{
    QFETCH(bool, link);
    QFETCH(QString, target);
    QFETCH(QList<QUrl>, opened);
    ScriptedPrompts user;
    NotificationPopup *m = link ? NotificationPopup::showLinkPopup(u"新版本公告"_s, target) : NotificationPopup::showPopup(u"新版本公告"_s, PopupKind::Info);
    QCOMPARE(m->kind(), PopupKind::Info);
    QCOMPARE(label(m, "lblIcon")->text(), u"提示"_s);
    slideIn(m);
    QLabel *msg = label(m, "lblMsg");
    QCOMPARE(msg->cursor().shape(), opened.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    QTest::mouseClick(msg, Qt::LeftButton, {}, msg->rect().center());
    QCOMPARE(user.openedUrls, opened);
    QCOMPARE(m->state(), NotificationPopup::State::Resting); // goes on resting
    QVERIFY(user.shown.isEmpty());
}

void TestNotificationPopup::quickSuccessionOverlaps()
{
    NotificationPopup *a = NotificationPopup::showPopup(u"a"_s, PopupKind::SystemTip);
    a->slideInTick();
    NotificationPopup *b = NotificationPopup::showPopup(u"b"_s, PopupKind::Error);
    QCOMPARE(NotificationPopup::popups(), (QList<NotificationPopup *>{a, b}));
    slideIn(a);
    slideIn(b);
    QCOMPARE(a->pos(), b->pos()); // the same place, one over the other
    a->leave();
    slideOut(a);
    QCOMPARE(b->state(), NotificationPopup::State::Resting);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(NotificationPopup::popups(), QList<NotificationPopup *>{b});
}

void TestNotificationPopup::keepsKeyboardFocus()
{
    // The offscreen platform activates every window it shows, so what is
    // checked here is what the desktop platforms honour.
    NotificationPopup *m = NotificationPopup::showPopup(u" 操作成功!"_s, PopupKind::SystemTip);
    QVERIFY(m->testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(m->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    QVERIFY(m->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!(m->windowFlags() & Qt::WindowStaysOnTopHint)); // normal z-order
    QCOMPARE(m->focusPolicy(), Qt::NoFocus);
}

void TestNotificationPopup::coreRequestsShowPopups()
{
    QtNotifier notifier;
    Notifier::install(&notifier);
    appState().popupPlacement = 1;
    appState().popupSeconds = 10;
    showPopup(u" 操作成功!"_s, PopupKind::SystemTip);
    showLinkPopup(u"公告"_s, u"https://www.example.com/"_s);
    const QList<NotificationPopup *> all = NotificationPopup::popups();
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[0]->text(), u" 操作成功!"_s);
    QCOMPARE(all[0]->kind(), PopupKind::SystemTip);
    QCOMPARE(all[0]->placement(), 1);
    QCOMPARE(all[0]->restMilliseconds(), 10000);
    QVERIFY(!all[0]->isLink());
    QVERIFY(all[1]->isLink());
    QCOMPARE(all[1]->linkTarget(), u"https://www.example.com/"_s);
}

// A dark skin writes light text everywhere; the popup paints its own light background.
void TestNotificationPopup::textStaysDarkUnderLightSkinText()
{
    qApp->setStyleSheet(u"QWidget { color: white; }"_s);
    const auto unskin = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    QPointer<NotificationPopup> m = NotificationPopup::showPopup(u" 操作成功!"_s, PopupKind::SystemTip);
    for (const char *name : {"lblMsg", "lblIcon"})
        QCOMPARE(label(m, name)->palette().color(QPalette::WindowText), QColor(Qt::black));
}

QTEST_MAIN(TestNotificationPopup)
#include "tst_notificationpopup.moc"
