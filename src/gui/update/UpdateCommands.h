#pragma once
// The update commands of the main window: the start-up request (on tmrUp)
// with its notice and announcement, "开机检查更新" and "在线更新" with its
// download progress. GUI thread only; a child of the window.

#include "app/StartupQueue.h"
#include "update/UpdateReply.h"

#include <QObject>
#include <QPointer>

class QAction;
class QProgressDialog;
class QWidget;
class UpdateCheck;
class Upgrader;

class UpdateCommands : public QObject {
    Q_OBJECT
public:
    explicit UpdateCommands(QWidget *window);

    QAction *checkAtStartAction() const { return m_checkAtStart; } // TBXItem2
    QAction *onlineUpdateAction() const { return m_onlineUpdate; } // bxItem4
    UpdateCheck *check() const { return m_check; }

    // tmrUp: sends the request; the reply is handled when it arrives.
    void checkForUpdate();
    // "开机检查更新"
    void switchNoticesOn();
    // "在线更新" and "立即更新(&D)": the upgrader lives as long as parent.
    Upgrader *runUpgrade(QWidget *parent);
    // The notice dialog, modal.
    void showNotice(const UpdateReply &reply);
    // The start-up reply waits there for the questions before it.
    void setStartupQueue(StartupQueue *queue) { m_startup = queue; }

signals:
    // The reply has been acted on (tests and the start-up sequence).
    void replyHandled();

private:
    QWidget *m_window;
    UpdateCheck *m_check = nullptr;
    QAction *m_checkAtStart = nullptr;
    QAction *m_onlineUpdate = nullptr;
    QPointer<StartupQueue> m_startup;
};
