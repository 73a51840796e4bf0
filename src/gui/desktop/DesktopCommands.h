#pragma once
// The Tools menu's desktop commands and the association check after the
// start-up backup check. Work for all users goes to an elevated copy of
// the program; when elevation is declined it is done here for the current
// user. The window stays painted while the copy runs. GUI thread only; a
// child of the window.

#include <QObject>

class QAction;
class QMenu;
class QWidget;

class DesktopCommands : public QObject {
    Q_OBJECT
public:
    // executable: the program the entries and the elevated copy start.
    DesktopCommands(QWidget *window, const QString &executable);

    QAction *desktopAction() const { return m_desktop; }         // tbxtm4
    QAction *startMenuAction() const { return m_startMenu; }     // tbxtm3
    QAction *quickLaunchAction() const { return m_quickLaunch; } // tbxtm2
    QAction *associationAction() const { return m_association; } // TBXItem40
    // "建立快捷方式" with the three shortcut commands, and the association.
    void fillMenu(QMenu *tools);

    // "重建文件关联"
    void rebuildAssociation();
    void createDesktopShortcut();
    void createStartMenuShortcut();
    void createQuickLaunchShortcut();
    // After the backup check: asks to associate when our entry is not the
    // handler of data files.
    void checkAssociation();

    // "关联失败" and what to check on this system.
    static QString associationFailedText();
    // When pkexec fails for another reason than a declined prompt.
    static QString elevationFailedText();

private:
    int runElevated(const QString &word);

    QWidget *m_window;
    QString m_exe;
    QAction *m_desktop = nullptr;
    QAction *m_startMenu = nullptr;
    QAction *m_quickLaunch = nullptr;
    QAction *m_association = nullptr;
};
