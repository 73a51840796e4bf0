#include "backup/BackupSchedule.h"

#include "app/AppEnv.h"
#include "app/AppState.h"

bool BackupSchedule::isDue(const AppSettings &settings)
{
    if (settings.bakLastDate.isValid())
        return settings.bakLastDate.daysTo(AppEnv::today()) >= qMax(1, settings.bakDays);
    return settings.bakCount >= settings.bakDays;
}

BackupSchedule::Action BackupSchedule::dueAction(const AppSettings &settings)
{
    if (!isDue(settings))
        return Action::None;
    return settings.bakAuto ? Action::Automatic : Action::ShowDialog;
}
