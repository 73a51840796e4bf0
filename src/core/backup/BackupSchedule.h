#pragma once
// When a backup is due. The days of use are counted when the settings are
// saved at exit (app/Settings); this decides, once per start, what the
// count means. Pure functions over the in-memory settings.
//
// Thread-safety: any thread.

struct AppSettings;

class BackupSchedule {
public:
    enum class Action {
        None,      // not due
        Automatic, // due, copy without asking (BakAuto)
        ShowDialog // due, offer the backup dialog
    };

    // Due when the counted days reach BakDays.
    static bool isDue(const AppSettings &settings);
    static Action dueAction(const AppSettings &settings);
};
