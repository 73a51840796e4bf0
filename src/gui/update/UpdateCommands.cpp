#include "update/UpdateCommands.h"

#include "app/ConfigIni.h"
#include "app/Prompts.h"
#include "app/Settings.h"
#include "update/UpdateCheck.h"
#include "update/UpdateNoticeDialog.h"
#include "app/ObjectNames.h"
#include "update/Upgrader.h"

#include <QAction>
#include <QCoreApplication>
#include <QProcess>
#include <QProgressDialog>
#include <QWidget>

using namespace Qt::StringLiterals;

UpdateCommands::UpdateCommands(QWidget *window) : QObject(window), m_window(window), m_check(new UpdateCheck(this))
{
    m_checkAtStart = new QAction(u"开机检查更新"_s, this);
    m_checkAtStart->setObjectName(ObjectNames::TBXItem2);
    connect(m_checkAtStart, &QAction::triggered, this, &UpdateCommands::switchNoticesOn);
    m_onlineUpdate = new QAction(u"在线更新"_s, this);
    m_onlineUpdate->setObjectName(ObjectNames::bxItem4);
    connect(m_onlineUpdate, &QAction::triggered, this, [this] { runUpgrade(m_window); });

    connect(m_check, &UpdateCheck::replyArrived, this, [this](const QString &text) {
        const auto act = [this, text] {
            UpdateCheck::handleReply(text, [this](const UpdateReply &r) { showNotice(r); });
            emit replyHandled();
        };
        if (m_startup)
            m_startup->run(act);
        else
            act();
    });
}

void UpdateCommands::checkForUpdate() { m_check->send(); }

void UpdateCommands::switchNoticesOn()
{
    if (!saveCheckUpdate(true)) {
        Prompts::current().fail(u"设置开机检查更新失败。"_s, ConfigIni::defaultPath(), u"提示"_s);
        return;
    }
    Prompts::current().message(u"设置开机检查更新成功。"_s, u"提示"_s, PromptIcon::Information);
}

void UpdateCommands::showNotice(const UpdateReply &reply)
{
    UpdateNoticeDialog dialog(reply, m_window);
    connect(&dialog, &UpdateNoticeDialog::upgradeRequested, &dialog, [this, &dialog] { runUpgrade(&dialog); });
    dialog.exec();
}

Upgrader *UpdateCommands::runUpgrade(QWidget *parent)
{
    auto *upgrader = new Upgrader(parent);
    connect(upgrader, &Upgrader::downloadStarted, upgrader, [upgrader, parent](qint64 total) {
        auto *dlg
            = new QProgressDialog(u"正在下载新版本..."_s, u"取消"_s, 0, int(qMax<qint64>(1, total / 1024)), parent);
        dlg->setObjectName(ObjectNames::dlgUpgradeProgress);
        dlg->setWindowTitle(u"在线更新"_s);
        dlg->setWindowModality(Qt::WindowModal);
        dlg->setMinimumDuration(0);
        dlg->setAutoClose(false);
        dlg->setAutoReset(false);
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        connect(dlg, &QProgressDialog::canceled, upgrader, &Upgrader::cancel);
        connect(upgrader, &Upgrader::progress, dlg,
            [dlg](qint64 received, qint64) { dlg->setValue(int(received / 1024)); });
        connect(upgrader, &Upgrader::downloadEnded, dlg, &QWidget::close);
        dlg->show();
    });
    connect(upgrader, &Upgrader::restartRequested, this, [this](const QString &exe) {
        // Started once this process has written its settings and let go.
        connect(qApp, &QCoreApplication::aboutToQuit, qApp, [exe] { QProcess::startDetached(exe, {}); });
        if (m_window)
            m_window->close();
    });
    connect(upgrader, &Upgrader::finished, upgrader, &QObject::deleteLater);
    upgrader->start();
    return upgrader;
}
