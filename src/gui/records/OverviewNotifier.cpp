#include "records/OverviewNotifier.h"

#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/ObjectNames.h"
#include "data/Db.h"
#include "notify/DBusNotificationSender.h"
#include "notify/Popup.h"

#include <QAction>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
// How often the date is looked at; the day's notice follows a date change
// within this time.
constexpr int kDayCheckMs = 60 * 1000;
} // namespace

OverviewNotifier::OverviewNotifier(Db &book, NotificationSender *sender, QObject *parent)
    : QObject(parent), m_book(book), m_sender(sender ? sender : new DBusNotificationSender)
{
    m_sender->setParent(this);
    connect(m_sender, &NotificationSender::failed, this, [this] {
        if (!m_pendingText.isEmpty())
            showPopup(m_pendingText, PopupKind::Info);
        m_pendingText.clear();
    });
    connect(m_sender, &NotificationSender::actionInvoked, this, [this](const QString &action) {
        if (action == NotificationSender::defaultAction() || action == NotificationSender::overviewAction())
            emit overviewRequested();
    });

    m_desktop = new QAction(u"桌面通知"_s, this);
    m_desktop->setObjectName(ObjectNames::actDesktopNotice);
    m_desktop->setCheckable(true);
    m_desktop->setChecked(appState().settings.remindDesktop);
    connect(m_desktop, &QAction::toggled, this, [](bool on) { appState().settings.remindDesktop = on; });

    m_dayTimer = new QTimer(this);
    m_dayTimer->setObjectName(ObjectNames::tmrDesktopNotice);
    m_dayTimer->setInterval(kDayCheckMs);
    connect(m_dayTimer, &QTimer::timeout, this, [this] { checkDay(AppEnv::today()); });
}

void OverviewNotifier::readSetting() { m_desktop->setChecked(appState().settings.remindDesktop); }

void OverviewNotifier::start()
{
    m_dayTimer->start();
    checkDay(AppEnv::today());
}

void OverviewNotifier::checkDay(const QDate &today)
{
    if (!m_book.isOpen())
        return;
    const AppState &app = appState();
    std::optional<OverviewNotice::Text> text;
    try {
        text = m_notice.forDay(m_book, app.currentLevel, app.settings.remindDay, today, app.settings.remindDesktop);
    } catch (const DbError &e) {
        showPopup(u"读取到期的收付款计划和合同失败。%1"_s.arg(e.message()), PopupKind::Error);
        return;
    }
    if (!text)
        return;
    m_pendingText = text->body;
    m_sender->send(text->summary, text->body);
}
