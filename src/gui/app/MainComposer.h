#pragma once
// Puts the subsystems' panels into the main window and wires them: the
// group panel on the left, the three lists on the right, the quick search
// in its toolbar, the attachment commands, and the start-up signals of the
// window to the lists.
// GUI thread only; lives as long as the window (a child of it).

#include <QObject>

class AttachmentCommands;
class BookChanges;
class ServerLink;
class ContractCommands;
class BackupController;
class ContractLists;
class GroupTreePanel;
class QuickSearchBar;
class MainWindow;
class OverviewNotifier;
class ReminderController;
class UpdateCommands;
class DesktopCommands;
class HelpCommands;
class OverviewWindow;
class StartupQueue;

class MainComposer : public QObject {
    Q_OBJECT
public:
    explicit MainComposer(MainWindow &window);

    ContractLists *lists() const { return m_lists; }
    GroupTreePanel *groups() const { return m_groups; }
    QuickSearchBar *quickSearch() const { return m_search; }
    AttachmentCommands *attachments() const { return m_attachments; }
    ContractCommands *contractCommands() const { return m_contracts; }
    BackupController *backup() const { return m_backup; }
    ReminderController *reminders() const { return m_reminders; }
    UpdateCommands *updates() const { return m_updates; }
    DesktopCommands *desktop() const { return m_desktop; }
    HelpCommands *help() const { return m_help; }
    StartupQueue *startupQueue() const { return m_startup; }
    // The overview window once it was opened.
    OverviewWindow *overview() const { return m_overview; }
    OverviewNotifier *notices() const { return m_notices; }
    // Other users' changes to a server book, which the lists, the tree and the overview follow.
    BookChanges *bookChanges() const { return m_changes; }
    // The server book's connection, made again when it is lost.
    ServerLink *serverLink() const { return m_link; }

public slots:
    // 视图 → "合同概览" and the toolbar's command: shows the window, read again.
    void showOverview();

private:
    void placeWidgets();
    void buildContractToolBar();
    void buildRecordMenus();
    void buildFileMenu();
    void placeMenuCommands();
    void wire();
    void wireStartupChecks();
    void buildOverviewCommands();
    void followOtherUsers();
    void keepServerConnected();

    MainWindow &m_window;
    ContractLists *m_lists = nullptr;
    GroupTreePanel *m_groups = nullptr;
    QuickSearchBar *m_search = nullptr;
    AttachmentCommands *m_attachments = nullptr;
    ContractCommands *m_contracts = nullptr;
    BackupController *m_backup = nullptr;
    ReminderController *m_reminders = nullptr;
    UpdateCommands *m_updates = nullptr;
    DesktopCommands *m_desktop = nullptr;
    HelpCommands *m_help = nullptr;
    StartupQueue *m_startup = nullptr;
    OverviewWindow *m_overview = nullptr; // a child of the window
    OverviewNotifier *m_notices = nullptr;
    BookChanges *m_changes = nullptr;
    ServerLink *m_link = nullptr;
};
