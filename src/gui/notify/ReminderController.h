#pragma once
// The reminder commands of the main window: "设置提醒天数" and the offer of
// due contracts shortly after start-up. The list itself is loaded by
// whoever listens to listRequested. GUI thread only.

#include "data/ListQuery.h"

#include <QObject>
#include <optional>

class Db;
class QAction;
class QWidget;

class ReminderController : public QObject {
    Q_OBJECT
public:
    // `book`: the GUI thread's connection; `window` parents the dialog.
    ReminderController(Db &book, QWidget *window, QObject *parent = nullptr);

    // "设置提醒天数".
    QAction *settingsAction() const { return m_settings; }

    // The start-up offer with the show-at-start flag and horizon in force:
    // counts the due contracts and, when there are any and the user says
    // Yes, returns the statement to list them (today taken again). A
    // failed count is reported and gives nothing.
    static std::optional<ListQuery> startupOffer(Db &db);
    // The reminder dialog's "应用参数": horizon and flag into memory (they
    // reach Config.ini at exit), then "设置成功。".
    static void applySettings(int days, bool showAtStart);
    void showSettings();

public slots:
    // tmrRemind: counts the due contracts and offers them; runs once (the
    // program makes one controller per run), whatever its outcome.
    void startupReminder(bool showAtStart);

signals:
    // The due contracts are to be listed (the statement becomes the
    // current list statement).
    void listRequested(const ListQuery &query);

private:
    Db &m_book;
    QWidget *m_window;
    QAction *m_settings;
    bool m_done = false;
};
