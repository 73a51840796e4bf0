#include "help/HelpWindow.h"
#include "app/ObjectNames.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The help window of this process; cleared when it is deleted.
QPointer<HelpWindow> g_helpWindow;
} // namespace

namespace {
const QString kPageFolder = u":/help/"_s;
const QString kIndex = u"index"_s;

// A topic as a caller may spell it: "AttachAdd", "AttachAdd.html" or
// "AttachAdd.htm". Only plain names reach the resource lookup.
QString pageName(QString topic)
{
    topic = topic.trimmed();
    if (topic.endsWith(u".html"_s))
        topic.chop(5);
    else if (topic.endsWith(u".htm"_s))
        topic.chop(4);
    static const QRegularExpression plain(u"^[A-Za-z0-9_-]+$"_s);
    if (!plain.match(topic).hasMatch() || !QFile::exists(kPageFolder + topic + u".html"_s))
        return kIndex;
    return topic;
}
} // namespace

QString HelpWindow::windowTitleText()
{
    return u"help"_s;
}

QStringList HelpWindow::topics()
{
    return {kIndex, u"book"_s, u"groups"_s, u"contracts"_s, u"AttachAdd"_s, u"search"_s, u"export"_s, u"remind"_s,
        u"backup"_s, u"settings"_s};
}

QUrl HelpWindow::topicUrl(const QString &topic)
{
    return QUrl(u"qrc"_s + kPageFolder + pageName(topic) + u".html"_s);
}

QString HelpWindow::topicTitle(const QString &topic)
{
    QFile page(kPageFolder + topic + u".html"_s);
    if (!page.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression title(
        u"<title>(.*?)</title>"_s, QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = title.match(QString::fromUtf8(page.readAll()));
    return m.hasMatch() ? m.captured(1).simplified() : QString();
}

HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(ObjectNames::hlpWindow);
    setWindowTitle(windowTitleText());
    setAttribute(Qt::WA_DeleteOnClose);
    g_helpWindow = this;
    resize(900, 600);

    m_back = new QToolButton(this);
    m_back->setObjectName(ObjectNames::hlpBack);
    m_back->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    m_back->setToolTip(u"后退 (Alt+←)"_s);
    m_back->setAccessibleName(u"后退"_s);
    m_back->setEnabled(false);
    m_forward = new QToolButton(this);
    m_forward->setObjectName(ObjectNames::hlpForward);
    m_forward->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    m_forward->setToolTip(u"前进 (Alt+→)"_s);
    m_forward->setAccessibleName(u"前进"_s);
    m_forward->setEnabled(false);

    m_topics = new QListWidget(this);
    m_topics->setObjectName(ObjectNames::hlpTopics);
    m_topics->setAccessibleName(u"帮助主题"_s);
    for (const QString &topic : topics()) {
        const QString title = topicTitle(topic);
        auto *item = new QListWidgetItem(title.isEmpty() ? topic : title, m_topics);
        item->setData(Qt::UserRole, topic);
    }

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(ObjectNames::hlpBrowser);
    m_browser->setAccessibleName(u"帮助内容"_s);
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(false);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(m_topics);
    split->addWidget(m_browser);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);
    split->setSizes({200, 700});

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(split, 1);
    setTabOrder(m_topics, m_browser);

    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &HelpWindow::followSource);
    connect(m_topics, &QListWidget::currentRowChanged, this, &HelpWindow::openTopicRow);
    // The browser knows Alt+Left/Right only while it has the focus.
    connect(new QShortcut(QKeySequence::Back, this), &QShortcut::activated, m_browser, &QTextBrowser::backward);
    connect(new QShortcut(QKeySequence::Forward, this), &QShortcut::activated, m_browser, &QTextBrowser::forward);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
}

HelpWindow *HelpWindow::openWindow()
{
    // A closed window lingers until its deferred delete; it no longer counts.
    return g_helpWindow && !g_helpWindow->isHidden() ? g_helpWindow.data() : nullptr;
}

HelpWindow *HelpWindow::showTopic(const QString &topic, QWidget *parent)
{
    HelpWindow *help = openWindow();
    if (!help)
        help = new HelpWindow(nullptr);
    if (parent)
        help->adopt(parent->window());
    help->setTopic(topic);
    help->show();
    if (help->isMinimized())
        help->showNormal();
    help->raise();
    help->activateWindow();
    return help;
}

void HelpWindow::setTopic(const QString &topic)
{
    const QUrl url = topicUrl(topic);
    if (m_browser->source() == url)
        return;
    m_browser->setSource(url);
}

QString HelpWindow::currentTopic() const
{
    QString name = m_browser->source().fileName();
    if (name.endsWith(u".html"_s))
        name.chop(5);
    return name;
}

void HelpWindow::adopt(QWidget *owner)
{
    if (!owner || owner == this || owner == m_owner)
        return;
    if (m_owner)
        m_owner->removeEventFilter(this);
    m_owner = owner;
    owner->installEventFilter(this);
    if (parentWidget() == owner)
        return;
    // Under the asking window, so that a modal dialog does not block it.
    const bool shown = isVisible();
    const QRect frame = geometry();
    setParent(owner, windowFlags());
    setGeometry(frame);
    if (shown)
        show();
}

bool HelpWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A dialog that goes away would take the window with it: move up to
    // the dialog's own parent window and stay open.
    if (watched == m_owner && event->type() == QEvent::Hide && m_owner->isHidden()
        && qobject_cast<QDialog *>(m_owner.data())) {
        QWidget *next = m_owner->parentWidget() ? m_owner->parentWidget()->window() : nullptr;
        m_owner->removeEventFilter(this);
        m_owner = nullptr;
        const bool shown = isVisible();
        const QRect frame = geometry();
        setParent(next, windowFlags());
        setGeometry(frame);
        if (next)
            adopt(next);
        if (shown)
            show();
    }
    return QWidget::eventFilter(watched, event);
}

void HelpWindow::followSource(const QUrl &url)
{
    const QString topic = pageName(url.fileName());
    for (int row = 0; row < m_topics->count(); ++row) {
        if (m_topics->item(row)->data(Qt::UserRole).toString() == topic) {
            const QSignalBlocker quiet(m_topics);
            m_topics->setCurrentRow(row);
            return;
        }
    }
}

void HelpWindow::openTopicRow(int row)
{
    if (QListWidgetItem *item = m_topics->item(row))
        setTopic(item->data(Qt::UserRole).toString());
}
