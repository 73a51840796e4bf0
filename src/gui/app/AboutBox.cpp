#include "app/AboutBox.h"
#include "app/ObjectNames.h"

#include "app/Endpoints.h"
#include "app/ProgramInfo.h"
#include "app/Prompts.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <qdrawutil.h>

using namespace Qt::StringLiterals;

namespace {
QLabel *label(const QString &text, const QString &name, QWidget *parent, const QRect &at)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(at);
    return l;
}

QFont pixelFont(const QString &family, int pixels, bool bold = false)
{
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// An underlined address that hands target(text) to the desktop.
QLabel *link(const QString &text, const QString &name, QWidget *parent, const QRect &at, const QString &scheme)
{
    QLabel *l = label(u"<a href=\"%1%2\" style=\"color:#0000ee;\">%2</a>"_s.arg(scheme, text.toHtmlEscaped()), name,
                      parent, at);
    l->setTextFormat(Qt::RichText);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    l->setCursor(Qt::PointingHandCursor);
    l->setAccessibleName(text);
    QObject::connect(l, &QLabel::linkActivated, l,
                     [](const QString &target) { Prompts::current().openUrl(QUrl(target)); });
    return l;
}
} // namespace

AboutBox::AboutBox(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(ObjectNames::TAboutBox);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(490, 417);
    setAccessibleName(u"关于"_s);
    // The box keeps its own light look under every skin.
    setStyleSheet(u"AboutBox { background: #F0F0F0; } AboutBox QLabel { background: transparent; color: black; }"_s);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    setPalette(pal);

    auto *logo = label(QString(), ObjectNames::ProgramIcon, this, QRect(16, 16, 128, 128));
    logo->setPixmap(QPixmap(u":/app/veskcont.png"_s));

    // The title twice: a grey shadow 3 pixels to the right, under the blue text.
    const QString title = u"青杉合同管理系统"_s;
    const QFont titleFont = pixelFont(u"Tahoma"_s, 37);
    QLabel *shadow = label(title, ObjectNames::lblTitleShadow, this, QRect(163, 40, 320, 50));
    shadow->setFont(titleFont);
    shadow->setStyleSheet(u"color: #C0C0C0;"_s);
    QLabel *caption = label(title, ObjectNames::ProductName, this, QRect(160, 40, 320, 50));
    caption->setFont(titleFont);
    caption->setStyleSheet(u"color: #0000FF;"_s);

    QLabel *name = label(u"VeskCont"_s, ObjectNames::lblProgram, this, QRect(160, 100, 310, 40));
    name->setFont(pixelFont(u"Verdana"_s, 30, true));
    name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Shown until the version of the build is read on showing.
    m_version = label(u"版本"_s, ObjectNames::Version, this, QRect(160, 150, 310, 24));
    QFont bold = m_version->font();
    bold.setBold(true);
    m_version->setFont(bold);
    m_version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *line = new QFrame(this);
    line->setObjectName(ObjectNames::Bevel1);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(u"color: #A0A0A0;"_s);
    line->setGeometry(16, 200, 458, 2);

    label(u"访问我们的网站以获得更多内容:"_s, ObjectNames::Label1, this, QRect(24, 214, 440, 22));
    m_web = link(Endpoints::webSite(), ObjectNames::lblWebSite, this, QRect(40, 240, 420, 22), QString());
    m_web->setToolTip(u"访问青杉软件"_s);
    label(u"服务:"_s, ObjectNames::Label2, this, QRect(24, 272, 40, 22));
    m_mail = link(Endpoints::supportMail(), ObjectNames::lblMail, this, QRect(68, 272, 392, 22), u"mailto:"_s);

    auto *small = label(QString(), ObjectNames::lblSmallPicture, this, QRect(426, 326, 48, 48));
    small->setPixmap(QPixmap(u":/app/veskcont.png"_s).scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    m_close = new QPushButton(u"关闭"_s, this);
    m_close->setObjectName(ObjectNames::OKButton);
    m_close->setGeometry(195, 370, 100, 30);
    m_close->setDefault(true);
    m_close->setAutoDefault(true);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutBox::showEvent(QShowEvent *event)
{
    m_version->setText(programVersion());
    if (QWidget *p = parentWidget())
        move(p->window()->frameGeometry().center() - rect().center());
    QDialog::showEvent(event);
    m_close->setFocus();
}

void AboutBox::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    // A bevelled edge stands in for the missing window frame.
    QPainter p(this);
    qDrawShadePanel(&p, rect(), QPalette(QColor(0xF0, 0xF0, 0xF0)), false, 2);
}
