#include "update/UpdateNoticeDialog.h"

#include "app/ConfigIni.h"
#include "app/Endpoints.h"
#include "app/Prompts.h"
#include "app/Settings.h"
#include "app/ObjectNames.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

UpdateNoticeDialog::UpdateNoticeDialog(const UpdateReply &reply, QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::WindowMaximizeButtonHint),
      m_reply(reply)
{
    setObjectName(ObjectNames::TFupgrade);
    setWindowTitle(u"更新提示"_s);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumSize(523, 458);
    resize(602, 442);

    auto *title = new QLabel(u"更新提示:"_s, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    auto *picture = new QLabel(this);
    picture->setPixmap(QIcon(u":/app/veskcont.png"_s).pixmap(48, 48));
    picture->setFixedSize(48, 48);
    picture->setAlignment(Qt::AlignTop);

    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(ObjectNames::memUpgradeNotes);
    m_notes->setReadOnly(true);
    m_notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_notes->setAccessibleName(u"新版本说明"_s);
    QPalette pal = m_notes->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::Text, pal.color(QPalette::ToolTipText));
    m_notes->setPalette(pal);
    m_notes->setPlainText(m_reply.noticeLines().join(u'\n'));

    auto *hint = new QLabel(
        u"提示：您可以通过点击立即更新来进行更新软件，也可以通过访问更新页面去主页上下载最新版本进行更新。"_s, this);
    hint->setWordWrap(true);
    m_noMore = new QCheckBox(u"以后不再提示"_s, this);
    m_noMore->setObjectName(ObjectNames::chkNoMorePrompt);
    auto *visit = new QPushButton(u"访问更新页面(&W)"_s, this);
    visit->setObjectName(ObjectNames::btnVisitUpdatePage);
    visit->setAutoDefault(false);
    auto *now = new QPushButton(u"立即更新(&D)"_s, this);
    now->setObjectName(ObjectNames::btnUpdateNow);
    now->setAutoDefault(false);
    auto *close = new QPushButton(u"关闭(&C)"_s, this);
    close->setObjectName(ObjectNames::btnCloseNotice);
    close->setDefault(true);

    auto *middle = new QHBoxLayout;
    middle->addWidget(picture, 0, Qt::AlignTop);
    middle->addWidget(m_notes, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_noMore);
    buttons->addStretch(1);
    buttons->addWidget(visit);
    buttons->addWidget(now);
    buttons->addWidget(close);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(title);
    lay->addWidget(rule);
    lay->addLayout(middle, 1);
    lay->addWidget(hint);
    lay->addLayout(buttons);

    connect(m_noMore, &QCheckBox::toggled, this, &UpdateNoticeDialog::noMorePromptToggled);
    connect(visit, &QPushButton::clicked, this, &UpdateNoticeDialog::visitUpdatePage);
    connect(now, &QPushButton::clicked, this, &UpdateNoticeDialog::upgradeRequested);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void UpdateNoticeDialog::visitUpdatePage()
{
    const QString page = UpdateReply::webLink(m_reply.upUrl);
    const QString target = page.isEmpty() ? Endpoints::webSite() : page;
    Prompts::current().openUrl(QUrl::fromUserInput(target));
}

void UpdateNoticeDialog::noMorePromptToggled(bool checked)
{
    if (!saveCheckUpdate(!checked))
        Prompts::current().fail(u"无法保存更新提示的设置。"_s, ConfigIni::defaultPath());
}

void UpdateNoticeDialog::showEvent(QShowEvent *event)
{
    // Centred on the screen, not over the window behind it.
    if (QScreen *screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}
