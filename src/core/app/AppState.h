#pragma once
// Process-wide values that many windows read. GUI thread only.

#include <QDate>
#include <QString>

// Backups go here, under AppDir, until the user picks another folder.
inline const QString defaultBackupFolder = QStringLiteral("DatBak");

// In-memory settings, named after their Config.ini keys. Read once at
// start, written back at exit.
struct AppSettings {
    int bakCount = 0;
    QDate bakLastDate; // Bak/BakLastDate: day of the last backup, if known
    int bakDays = 5;
    QString bakPath = defaultBackupFolder;
    bool bakAuto = false;
    int remindDay = 30;     // Remind/day: reminder horizon in days
    bool remindView = false; // Remind/View: show due contracts at start
    bool remindDesktop = true; // Remind/Desktop: the daily desktop notification
    int dlgCloseTime = 10;  // seconds before a timed message box closes
    bool checkUpdate = false;
};

struct AppState {
    QString currentFile;                          // open book, or "firsttime"
    QString currentUser = QStringLiteral("admin");
    int currentLevel = 100;
    bool askAttachMode = true;
    // Edge the next pop-ups slide in from (0 left, 1 right, 2 top, 3 and any
    // other value bottom) and the seconds they rest; callers set them right
    // before a pop-up and leave them set.
    int popupPlacement = 3;
    int popupSeconds = 5;
    AppSettings settings;
};

AppState &appState();
