#pragma once
// Process-wide values that many windows read. GUI thread only.

#include <QString>

// In-memory settings, named after their Config.ini keys. Read once at
// start, written back at exit.
struct AppSettings {
    int bakCount = 0;
    int bakDays = 5;
    QString bakPath = QStringLiteral("DatBak");
    bool bakAuto = false;
    int remindDay = 30;     // Remind/day: reminder horizon in days
    bool remindView = false; // Remind/View: show due contracts at start
    int dlgCloseTime = 10;  // seconds before a timed message box closes
    bool checkUpdate = false;
};

struct AppState {
    QString currentFile;                          // open book, or "firsttime"
    QString currentUser = QStringLiteral("admin");
    int currentLevel = 100;
    bool askAttachMode = true;
    AppSettings settings;
};

AppState &appState();
