#pragma once
// The commands of the 帮助 menu that belong to no subsystem: the help
// window, the maker's web pages and support mail, and the about box.
// GUI thread only.

#include <QObject>

class QAction;
class QMenu;
class QWidget;

class HelpCommands : public QObject {
    Q_OBJECT
public:
    explicit HelpCommands(QWidget *window);

    // Fills 帮助 in its order; onlineUpdate goes in its own section above "关于...".
    void fillMenu(QMenu *help, QAction *onlineUpdate);

    QAction *helpAction() const { return m_help; }
    QAction *aboutAction() const { return m_about; }

    // "系统帮助": the help window at its first page, unless one is open.
    void showHelp();
    // "关于...": a new about box, modal; returns when it closes.
    void showAbout();

private:
    QAction *webAction(const QString &text, const QString &name, const QString &target);

    QWidget *m_window;
    QAction *m_help;
    QAction *m_webSite;
    QAction *m_question;
    QAction *m_forum;
    QAction *m_custom;
    QAction *m_about;
};
