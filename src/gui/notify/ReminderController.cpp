#include "notify/ReminderController.h"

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
    if (const std::optional<ListQuery> list = DueReminder::startupOffer(m_book))
        emit listRequested(*list);
}
