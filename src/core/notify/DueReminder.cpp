#include "notify/DueReminder.h"

#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/Prompts.h"
#include "data/Db.h"
#include "groups/GroupFilter.h"

using namespace Qt::StringLiterals;

ListQuery DueReminder::countStatement(int level, int days, const QDate &today)
{
    const ListQuery due = GroupFilter::dueCondition(level, days, today);
    return {u"select count(*) as xcount from Contract AS CI where (%1)"_s.arg(due.sql), due.values};
}

ListQuery DueReminder::listStatement(int level, int days, const QDate &today)
{
    return GroupFilter::ordered(GroupFilter::dueContracts(level, days, today));
}

qint64 DueReminder::countDue(Db &db, int level, int days, const QDate &today)
{
    const ListQuery q = countStatement(level, days, today);
    return db.scalar(q.sql, q.values).toLongLong();
}

std::optional<ListQuery> DueReminder::startupOffer(Db &db)
{
    const AppState &app = appState();
    if (!app.settings.remindView || !db.isOpen())
        return std::nullopt;
    qint64 count = 0;
    try {
        count = countDue(db, app.currentLevel, app.settings.remindDay, AppEnv::today());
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
    return listStatement(app.currentLevel, app.settings.remindDay, AppEnv::today());
}

void DueReminder::applySettings(int days, bool showAtStart)
{
    AppSettings &s = appState().settings;
    s.remindDay = days;
    s.remindView = showAtStart;
    Prompts::current().message(u"设置成功。"_s, u"提示"_s, PromptIcon::Information);
}
