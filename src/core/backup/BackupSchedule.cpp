#include "backup/BackupSchedule.h"

#include "app/AppState.h"

bool BackupSchedule::isDue(const AppSettings &settings) { return settings.bakCount >= settings.bakDays; }

BackupSchedule::Action BackupSchedule::dueAction(const AppSettings &settings)
{
    if (!isDue(settings))
        return Action::None;
    return settings.bakAuto ? Action::Automatic : Action::ShowDialog;
}
