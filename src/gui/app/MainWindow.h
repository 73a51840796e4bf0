#pragma once
// The main window: menus, toolbars, the group panel on the left, the
// contract list above the payment and attachment tabs, the status bar, the
// tray icon and the start-up timers. The subsystems fill the placeholders
// and connect to the signals; this class owns only the frame, the start-up
// sequence and closing. A .vsk file dropped on the window opens as with
// "打开合同数据库...". GUI thread only.

#include "app/Settings.h"
#include "app/StartupCommand.h"

#include <QMainWindow>
#include <QPoint>
#include <QStringList>
#include <climits>
#include <optional>

class BookDialogs;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QSplitter;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // args: the command line after the program name. dialogs: the book
    // dialogs (Qt ones in the program, scripted ones in tests); not owned,
    // may be given later through setBookDialogs but before the first show.
    explicit MainWindow(const QStringList &args, BookDialogs *dialogs = nullptr, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The first showing runs this once; callable directly. True when the
    // window goes on running, false when it closed (command word, no book).
    bool runStartup();
    bool isRunning() const { return m_running; }
    bool isCommandWordMode() const { return m_commandWordMode; }
    bool settingsLoaded() const { return m_settingsLoaded; }

    // Builds the lists for the open book and refreshes the group tree.
    void openLists();

    // Placeholders the subsystems replace (the old widget is deleted).
    void setGroupPanel(QWidget *panel);    // pnlleftContent
    void setContractPage(QWidget *page);   // tsContContent
    void setTradePage(QWidget *page);      // tsTradeContent
    void setAttachmentPage(QWidget *page); // tsAttContent

    QMenu *fileMenu() const { return m_fileMenu; }
    // "连接服务器账本..." (placed in 文件 with the program's own commands).
    QAction *serverBookAction() const { return m_serverBook; }
    // "复制账本...": the open book to a server, or a server book to a file.
    QAction *copyBookAction() const { return m_copyBook; }
    QAction *exportCalendarAction() const { return m_exportCalendar; }
    QMenu *editMenu() const { return m_editMenu; }         // 编辑(&E)
    QMenu *viewMenu() const { return m_viewMenu; }         // 视图(&V)
    QMenu *settingsMenu() const { return m_settingsMenu; } // 设置(&S)
    QLineEdit *searchBox() const { return m_searchBox; }         // btnEdtCont
    QToolButton *searchButton() const { return m_searchButton; } // TBXButton2
    QToolBar *contractToolBar() const { return m_contractBar; }
    // Contract toolbar commands go before this separator ("退出" follows it).
    QAction *contractToolBarExitSeparator() const { return m_exitSeparator; }
    BookDialogs *bookDialogs() const { return m_dialogs; }
    void setBookDialogs(BookDialogs *dialogs) { m_dialogs = dialogs; }

    // The skin now shown (0 to 4, 10 = none).
    int skinIndex() const { return m_skinIndex; }
    // A skin item of 设置 → 皮肤 (0 to 4, or 10 for "取消皮肤").
    void chooseSkin(int number);

    // Whether minimising goes to the tray; false when the desktop has none.
    bool trayAvailable() const { return m_trayAvailable; }
    void setTrayAvailable(bool available) { m_trayAvailable = available; }

    // Said once at exit when Config.ini could not be written.
    static QString settingsNotSavedText(const QString &configPath);

    // Attachment copies extracted to the temporary folder in this run.
    QStringList &extractedAttachments() { return m_extractedAttachments; }

    // A book dropped on area (a child with drops of its own, the group
    // tree) opens as on the window; area keeps every other drop.
    void acceptBookDrops(QWidget *area);

public slots:
    void minimizeToTray();  // "最小化到任务栏"
    // The status bar's second panel, in place of the book's path (until the
    // next book is opened).
    void showPathPanelText(const QString &text);
    void restoreFromTray(); // a click on the tray icon

signals:
    // Desktop work of a command word; the window closes right after.
    void commandWordRequested(const QString &word);
    // Start-up step: Chinese texts into the list and editor components.
    void localizeRequested();
    // openLists: build the three grids, refresh the group tree.
    void openListsRequested();
    // Payment and attachment actions need updating (start-up, tab change).
    void updateListActionsRequested();
    // Start-up step: the current contract starts driving the lower lists.
    void bindCurrentContractRequested();
    void updateCheckDue();              // tmrUp
    void backupCheckDue();              // tmrBak
    void reminderDue(bool showAtStart); // tmrRemind
    void startupFinished();
    void firstPainted();

protected:
    void setVisible(bool visible) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildToolBars();
    void buildPanels();
    void buildStatusBar();
    void buildTray();
    void buildTimers();
    void loadSkin();
    void buildSkinMenu(QMenu *menu);
    // Stored bounds; a window that would not show its title bar on any
    // screen is placed inside the available area of the screen that shows
    // most of it (the primary one when none does).
    void applyBounds(const WindowBounds &bounds);
    bool showsTitleBar(const QRect &frame) const;
    QPoint placeInScreen(const QRect &frame) const;
    // The bounds to store: the stored position while the window stays
    // where applyBounds placed it.
    WindowBounds currentBounds() const;
    void replacePlaceholder(QWidget *container, const QString &placeholderName, QWidget *content);
    void openBook();
    void connectServerBook();
    void copyBook();
    // The one local .vsk file of a drop; empty for any other drop.
    QString droppedBook(const QMimeData *mime) const;
    // Takes a drag or drop of a book; false (left alone) for any other.
    bool takeBookDrop(QEvent *event);
    void openDroppedBook(const QString &path);
    void newBook();
    void changePassword();
    void exportCalendarFile();

    BookDialogs *m_dialogs = nullptr;
    StartupCommand m_command;
    bool m_firstShow = true;
    bool m_commandWordMode = false;
    bool m_settingsLoaded = false;
    bool m_running = true;
    bool m_closed = false;
    bool m_painted = false;
    bool m_trayAvailable = false;
    int m_skinIndex = 10;
    // The skin item the user ticked in this run; written at exit only when set.
    std::optional<int> m_tickedSkin;
    QStringList m_extractedAttachments;
    QPoint m_storedPosition;
    QPoint m_placedPosition{INT_MIN, INT_MIN};
    bool m_placementChecked = false;

    QMenu *m_fileMenu = nullptr;
    QMenu *m_editMenu = nullptr;
    QMenu *m_viewMenu = nullptr;
    QMenu *m_settingsMenu = nullptr;
    QToolBar *m_contractBar = nullptr;
    QAction *m_exitSeparator = nullptr;
    QLabel *m_pathPanel = nullptr;
    QAction *m_changePassword = nullptr;
    QAction *m_exportCalendar = nullptr;
    QAction *m_serverBook = nullptr;
    QAction *m_copyBook = nullptr;
    QLineEdit *m_searchBox = nullptr;
    QToolButton *m_searchButton = nullptr;
    QWidget *m_groupHolder = nullptr;
    QWidget *m_contractHolder = nullptr;
    QWidget *m_tradeHolder = nullptr;
    QWidget *m_attachmentHolder = nullptr;
    QLabel *m_linkPanel = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    QTimer *m_tmrUp = nullptr;
    QTimer *m_tmrBak = nullptr;
    QTimer *m_tmrRemind = nullptr;
};
