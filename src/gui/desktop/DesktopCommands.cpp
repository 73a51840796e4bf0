#include "desktop/DesktopCommands.h"

#include "app/AppState.h"
#include "app/Prompts.h"
#include "desktop/DesktopIntegration.h"
#include "app/ObjectNames.h"
#include "desktop/ElevatedRun.h"
#include "views/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {
const QString kCreated = u"创建成功！"_s;
const QString kAssociated = u"关联成功"_s;

void informCreated() { Prompts::current().inform(kCreated, QString(), appState().settings.dlgCloseTime); }
} // namespace

DesktopCommands::DesktopCommands(QWidget *window, const QString &executable)
    : QObject(window), m_window(window), m_exe(executable)
{
    const auto make = [this](const QString &text, const QString &name, void (DesktopCommands::*slot)()) {
        auto *a = new QAction(text, this);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    m_desktop = make(u"桌面"_s, ObjectNames::tbxtm4, &DesktopCommands::createDesktopShortcut);
    m_startMenu = make(u"开始菜单"_s, ObjectNames::tbxtm3, &DesktopCommands::createStartMenuShortcut);
    m_quickLaunch = make(u"快速启动栏"_s, ObjectNames::tbxtm2, &DesktopCommands::createQuickLaunchShortcut);
    m_association = make(u"重建文件关联"_s, ObjectNames::TBXItem40, &DesktopCommands::rebuildAssociation);
}

void DesktopCommands::fillMenu(QMenu *tools)
{
    QMenu *links = tools->addMenu(u"建立快捷方式"_s);
    links->setObjectName(ObjectNames::mnuShortcuts);
    links->addAction(m_desktop);
    links->addAction(m_startMenu);
    links->addAction(m_quickLaunch);
    tools->addAction(m_association);
}

QString DesktopCommands::associationFailedText()
{
    return u"关联失败\r\n\r\n无法写入 .vsk 文件的关联。\r\n"
           "请确认主文件夹中的 ~/.config 和 ~/.local/share 可以写入；"
           "为所有用户关联时，请在系统询问时输入管理员密码。"_s;
}

QString DesktopCommands::elevationFailedText()
{
    return u"无法以管理员身份运行本程序：pkexec 启动失败，操作未完成。"_s;
}

int DesktopCommands::runElevated(const QString &word)
{
    // The copy may wait for a password: keep painting, show we are busy.
    WaitCursor busy(Qt::BusyCursor);
    if (m_window)
        m_window->setEnabled(false);
    ElevatedRun run;
    const ElevatedRun::Result r = run.run(m_exe, word);
    if (m_window)
        m_window->setEnabled(true);
    return r;
}

void DesktopCommands::rebuildAssociation()
{
    Prompts &p = Prompts::current();
    const DesktopIntegration desk(m_exe);
    // An installed package brought the entry, the file type and the icons:
    // only the user's choice is missing, and it needs no password.
    if (desk.systemProvidesAll()) {
        p.inform(DesktopIntegration::recordDefaultHandler() ? kAssociated : associationFailedText());
        return;
    }
    switch (runElevated(u"createLink"_s)) {
    case ElevatedRun::Succeeded:
        // The copy wrote for all users; the user's own list decides first,
        // and it is where the start-up check looks.
        p.inform(DesktopIntegration::recordDefaultHandler() ? kAssociated : associationFailedText());
        break;
    case ElevatedRun::WorkFailed:
        p.inform(associationFailedText());
        break;
    case ElevatedRun::Declined: {
        const bool ok = desk.writeAssociation(DesktopIntegration::Scope::User);
        p.inform(ok ? kAssociated : associationFailedText());
        break;
    }
    default:
        p.error(elevationFailedText());
        break;
    }
}

void DesktopCommands::createDesktopShortcut()
{
    // The desktop folder is the user's own: no elevated copy, whose desktop
    // would be the administrator's.
    if (DesktopIntegration(m_exe).createDesktopLauncher().isEmpty())
        Prompts::current().error(u"创建桌面快捷方式失败。"_s);
    else
        informCreated();
}

void DesktopCommands::createStartMenuShortcut()
{
    // The package's own entry is in every user's menu already; writing over
    // it would leave a file the package manager does not know.
    if (DesktopIntegration(m_exe).systemHasEntry()) {
        informCreated();
        return;
    }
    switch (runElevated(u"startLink"_s)) {
    case ElevatedRun::Succeeded:
        informCreated();
        break;
    case ElevatedRun::WorkFailed:
        Prompts::current().error(u"创建开始菜单快捷方式失败。"_s);
        break;
    case ElevatedRun::Declined:
        DesktopIntegration(m_exe).createMenuEntry(DesktopIntegration::Scope::User);
        break;
    default:
        Prompts::current().error(elevationFailedText());
        break;
    }
}

void DesktopCommands::createQuickLaunchShortcut()
{
    if (DesktopIntegration(m_exe).createMenuEntry(DesktopIntegration::Scope::User).isEmpty())
        Prompts::current().error(u"创建快速启动栏快捷方式失败。"_s);
    else
        informCreated();
}

void DesktopCommands::checkAssociation()
{
    if (DesktopIntegration::isAssociated())
        return;
    if (Prompts::current().askYesNo(
            u"当前合同管理文件没有被关联,是否要进行关联操作?"_s, QString(), PromptIcon::Question))
        rebuildAssociation();
}
