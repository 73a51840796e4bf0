#include "notify/ReminderController.h"
#include "data/Db.h"
#include "app/Prompts.h"
#include "app/AppState.h"
#include "app/AppEnv.h"

#include "notify/DueReminder.h"
#include "app/ObjectNames.h"
#include "notify/RemindDayDialog.h"

#include <QAction>

using namespace Qt::StringLiterals;

ReminderController::ReminderController(Db &book, QWidget *window, QObject *parent)
    : QObject(parent), m_book(book), m_window(window)
{
    m_settings = new QAction(u"设置提醒天数"_s, this);
    m_settings->setObjectName(ObjectNames::bxItem3);
    connect(m_settings, &QAction::triggered, this, &ReminderController::showSettings);
}

void ReminderController::showSettings()
{
    RemindDayDialog dialog(m_window);
    dialog.exec();
}

void ReminderController::startupReminder(bool showAtStart)
{
    if (m_done)
        return;
    m_done = true;
    if (!showAtStart)
        return;
    if (const std::optional<ListQuery> list = startupOffer(m_book))
        emit listRequested(*list);
}

std::optional<ListQuery> ReminderController::startupOffer(Db &db)
{
    const AppState &app = appState();
    if (!app.settings.remindView || !db.isOpen())
        return std::nullopt;
    qint64 count = 0;
    try {
        count = DueReminder::countDue(db, app.currentLevel, app.settings.remindDay, AppEnv::today());
    } catch (const DbError &e) {
        Prompts::current().message(u"统计到期合同失败。%1"_s.arg(e.message()), u"提示"_s, PromptIcon::Error);
        return std::nullopt;
    }
    if (count == 0)
        return std::nullopt;
    const bool show = Prompts::current().askYesNo(
        u"当前有 %1 条合同已经符合到期提醒。\r\n\r\n是否要显示此内容？\r\n\r\n如果不想在启动时显示，请要设置里去掉。"_s
            .arg(count),
        u"合同履行截止日提醒（未完成合同）"_s, PromptIcon::Information, false);
    if (!show)
        return std::nullopt;
    return DueReminder::listStatement(app.currentLevel, app.settings.remindDay, AppEnv::today());
}

void ReminderController::applySettings(int days, bool showAtStart)
{
    AppSettings &s = appState().settings;
    s.remindDay = days;
    s.remindView = showAtStart;
    Prompts::current().message(u"设置成功。"_s, u"提示"_s, PromptIcon::Information);
}
