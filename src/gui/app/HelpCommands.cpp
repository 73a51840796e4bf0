#include "app/HelpCommands.h"
#include "app/ObjectNames.h"

#include "app/AboutBox.h"
#include "app/Endpoints.h"
#include "app/Prompts.h"
#include "app/ShowSingleForm.h"
#include "help/HelpWindow.h"

#include <QAction>
#include <QMenu>
#include <QUrl>

using namespace Qt::StringLiterals;

HelpCommands::HelpCommands(QWidget *window) : QObject(window), m_window(window)
{
    m_help = new QAction(u"系统帮助"_s, this);
    m_help->setObjectName(ObjectNames::BXItemSystemHelp);
    m_help->setShortcut(QKeySequence(Qt::Key_F1));
    connect(m_help, &QAction::triggered, this, &HelpCommands::showHelp);
    m_webSite = webAction(u"访问主页"_s, ObjectNames::BXItemWebSite, Endpoints::webSite());
    m_question = webAction(u"反馈问题"_s, ObjectNames::BXItemSendQuestion, u"mailto:"_s + Endpoints::supportMail());
    m_forum = webAction(u"访问论坛"_s, ObjectNames::BXItemWebBBS, Endpoints::forum());
    m_custom = webAction(u"定制软件"_s, ObjectNames::BXItemCostom, Endpoints::customSoftware());
    m_about = new QAction(u"关于..."_s, this);
    m_about->setObjectName(ObjectNames::BXItemAbout);
    connect(m_about, &QAction::triggered, this, &HelpCommands::showAbout);
}

QAction *HelpCommands::webAction(const QString &text, const QString &name, const QString &target)
{
    auto *a = new QAction(text, this);
    a->setObjectName(name);
    // What the desktop does with the address is its own affair: nothing to say.
    connect(a, &QAction::triggered, this, [target] { Prompts::current().openUrl(QUrl(target)); });
    return a;
}

void HelpCommands::fillMenu(QMenu *help, QAction *onlineUpdate)
{
    help->addAction(m_help);
    help->addSeparator();
    help->addAction(m_webSite);
    help->addAction(m_question);
    help->addAction(m_forum);
    help->addSeparator();
    help->addAction(m_custom);
    help->addSeparator();
    if (onlineUpdate) {
        help->addAction(onlineUpdate);
        help->addSeparator();
    }
    help->addAction(m_about);
}

void HelpCommands::showHelp()
{
    if (HelpWindow::openWindow())
        return;
    HelpWindow::showTopic(QString(), m_window);
}

void HelpCommands::showAbout() { showSingleForm<AboutBox>(true, std::nullopt, m_window); }
