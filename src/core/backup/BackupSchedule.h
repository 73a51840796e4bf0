#pragma once
// When a backup is due: once BakDays calendar days have passed since the
// day of the last backup, so never twice a day. Settings from before that
// day was kept fall back to the days of use counted at exit (app/Settings).
// Pure functions over the in-memory settings and AppEnv::today().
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

    static bool isDue(const AppSettings &settings);
    static Action dueAction(const AppSettings &settings);
};
