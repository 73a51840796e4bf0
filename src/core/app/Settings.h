#pragma once
// Reading and writing the settings of Config.ini at the moments the program
// needs them. The values live in appState().settings; the window bounds are
// handed over as plain numbers so this layer needs no widgets.
// GUI thread only.

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// Main window position and client size as stored in section Path.
struct WindowBounds {
    int top = 0;
    int left = 0;
    int height = 600; // client height
    int width = 800;  // client width
    bool maximized = false;
};

// Start-up: reads the window bounds (returned) and every in-memory setting
// into appState().settings. Missing or unreadable values give the
// defaults; BakDays, Remind/day and dlgCloseTime below 1 and an empty
// BakPath are replaced by their defaults.
WindowBounds loadSettings();

// Exit: writes the bounds, the skin (only when the user ticked a skin
// item in this run: 0 to 4, or 10 for none), the backup day count and
// every in-memory setting. Returns false when the file could not be
// written (the system's reason in *error when given); the old file then
// stays as it was.
bool saveSettings(const WindowBounds &bounds, std::optional<int> skin = std::nullopt, QString *error = nullptr);

// The stored skin number that means "no skin" (skins are 0 to 4).
constexpr int noSkinNumber = 10;
// View/Skin, noSkinNumber when missing.
int readSkinSetting();

// The book to open at start: "firsttime" when Config.ini does not exist,
// else sfile/localfile (empty when missing).
QString readRememberedFile();
// Stores the book to open at the next start in sfile/localfile; false
// (with the reason in *error when given) when the file could not be written.
bool saveRememberedFile(const QString &file, QString *error = nullptr);

// Single keys written at once by commands.
bool saveBackupParams();                // Bak/BakDays, BakPath, BakAuto from memory
bool saveBakLastDate(const QDate &day); // Bak/BakLastDate, at once
bool saveCheckUpdate(bool checkUpdate); // system/CheckUpdate, also in memory

// The last desktop notification sent for one book: its day and the counts
// it named. Kept per book in section Notice under a hash of the book's
// path or address, so a later start that day stays quiet.
struct NoticeMark {
    QDate day;
    QList<int> counts;
};
NoticeMark readNoticeMark(const QString &book);
bool saveNoticeMark(const QString &book, const NoticeMark &mark);
