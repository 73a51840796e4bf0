#include "notify/NotificationPopup.h"
#include "app/AppState.h"
#include "app/ObjectNames.h"

#include "app/Prompts.h"
#include "notify/Popup.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
QMutex g_popupLock;
QList<NotificationPopup *> g_popups;

enum IconIndex { IconError, IconWarning, IconOK, IconInfo };

QFont songFont(int pixelSize)
{
    QFont f;
    f.setFamilies({u"SimSun"_s, u"Noto Serif CJK SC"_s, u"Noto Sans CJK SC"_s});
    f.setPixelSize(pixelSize);
    return f;
}

// The four 32 x 32 pictures of the kinds, drawn so no image files are needed.
QPixmap kindPicture(int which)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen glyph(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (which) {
    case IconError:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(210, 48, 48));
        p.drawEllipse(QRectF(2, 2, 28, 28));
        p.setPen(glyph);
        p.drawLine(QPointF(11, 11), QPointF(21, 21));
        p.drawLine(QPointF(21, 11), QPointF(11, 21));
        break;
    case IconWarning: {
        QPainterPath tri;
        tri.moveTo(16, 2.5);
        tri.lineTo(30, 28.5);
        tri.lineTo(2, 28.5);
        tri.closeSubpath();
        p.setPen(QPen(QColor(170, 120, 0), 1.2));
        p.setBrush(QColor(250, 200, 40));
        p.drawPath(tri);
        glyph.setColor(QColor(60, 45, 0));
        p.setPen(glyph);
        p.drawLine(QPointF(16, 11), QPointF(16, 19));
        p.drawPoint(QPointF(16, 24));
        break;
    }
    case IconOK:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 155, 90));
        p.drawEllipse(QRectF(2, 2, 28, 28));
        p.setPen(glyph);
        p.drawPolyline(QPolygonF({QPointF(9.5, 16.5), QPointF(14, 21), QPointF(22.5, 11.5)}));
        break;
    default:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 110, 200));
        p.drawEllipse(QRectF(2, 2, 28, 28));
        p.setPen(glyph);
        p.drawPoint(QPointF(16, 9.5));
        p.drawLine(QPointF(16, 14.5), QPointF(16, 23));
        break;
    }
    return pm;
}
} // namespace

NotificationPopup::NotificationPopup() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(ObjectNames::TFMsg);
    setWindowTitle(u"消息显示窗口"_s);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    resize(ClientWidth, ClientHeight);

    const QString *const iconNames[] = {&ObjectNames::imgError, &ObjectNames::imgWarning, &ObjectNames::imgOK,
                                        &ObjectNames::imgInfo};
    for (int i = 0; i < 4; ++i) {
        auto *img = new QLabel(this);
        img->setObjectName(*iconNames[i]);
        img->setGeometry(9, 9, 32, 32);
        img->setPixmap(kindPicture(i));
        img->hide();
        m_icons[i] = img;
    }
    m_lblIcon = new QLabel(this);
    m_lblIcon->setObjectName(ObjectNames::lblIcon);
    m_lblIcon->setFont(songFont(12));
    m_lblIcon->move(56, 21);

    m_lblMsg = new QLabel(this);
    m_lblMsg->setObjectName(ObjectNames::lblMsg);
    m_lblMsg->setFont(songFont(13));
    m_lblMsg->setTextFormat(Qt::PlainText);
    m_lblMsg->setWordWrap(true);
    m_lblMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblMsg->setGeometry(9, 49, MessageWidth, MessageHeight);
    m_lblMsg->installEventFilter(this);
    // The popup paints its own light background; its own sheet keeps the text
    // dark whatever the skin.
    m_lblIcon->setStyleSheet(u"color: black"_s);
    m_lblMsg->setStyleSheet(u"color: black"_s);

    m_slideIn = new QTimer(this);
    m_slideIn->setInterval(SlideIntervalMs);
    connect(m_slideIn, &QTimer::timeout, this, &NotificationPopup::slideInTick);
    m_slideOut = new QTimer(this);
    m_slideOut->setInterval(SlideIntervalMs);
    connect(m_slideOut, &QTimer::timeout, this, &NotificationPopup::slideOutTick);
    m_rest = new QTimer(this);
    m_rest->setSingleShot(true);
    connect(m_rest, &QTimer::timeout, this, &NotificationPopup::leave);

    QMutexLocker lock(&g_popupLock);
    g_popups.append(this);
}

NotificationPopup::~NotificationPopup()
{
    QMutexLocker lock(&g_popupLock);
    g_popups.removeOne(this);
}

QList<NotificationPopup *> NotificationPopup::popups()
{
    QMutexLocker lock(&g_popupLock);
    return g_popups;
}

void NotificationPopup::closeAll()
{
    const QList<NotificationPopup *> all = popups();
    for (NotificationPopup *m : all)
        delete m;
}

QRect NotificationPopup::workArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

NotificationPopup *NotificationPopup::showPopup(const QString &text, PopupKind kind) { return create(text, kind, false, QString()); }

NotificationPopup *NotificationPopup::showLinkPopup(const QString &text, const QString &target)
{
    return create(text, PopupKind::Info, true, target);
}

NotificationPopup *NotificationPopup::create(const QString &text, PopupKind kind, bool link, const QString &target)
{
    static bool releaseAtExit = false;
    if (!releaseAtExit && QCoreApplication::instance()) {
        releaseAtExit = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &NotificationPopup::closeAll);
    }

    auto *m = new NotificationPopup;
    const QScreen *screen = QGuiApplication::primaryScreen();
    m->move(-300, (screen ? screen->geometry().height() : 600) + 300);
    m->m_slideIn->start();
    if (link) {
        m->m_link = true;
        m->m_linkTarget = target;
        if (!target.isEmpty())
            m->m_lblMsg->setCursor(Qt::PointingHandCursor);
    }
    m->m_lblMsg->setText(text);
    m->setKind(kind);
    m->m_placement = appState().popupPlacement;
    m->fitMessage();
    m->buildBackground();
    m->show(); // without activating: the keyboard stays where it was
    m->move(m->startPosition());
    m->m_rest->setInterval(qMax(0, appState().popupSeconds) * 1000);
    return m;
}

void NotificationPopup::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

QString NotificationPopup::text() const { return m_lblMsg->text(); }

int NotificationPopup::restMilliseconds() const { return m_rest->interval(); }

void NotificationPopup::setKind(PopupKind kind)
{
    m_kind = kind;
    int icon = IconInfo;
    QString word = u"提示"_s;
    m_to = QColor(128, 224, 240);
    switch (kind) {
    case PopupKind::Error:
        icon = IconError;
        word = u"错误"_s;
        m_to = QColor(240, 128, 128);
        break;
    case PopupKind::Warning:
        icon = IconWarning;
        word = u"警告"_s;
        m_to = QColor(224, 240, 128);
        break;
    case PopupKind::SystemTip:
        icon = IconOK;
        word = u"系统提示"_s;
        m_to = QColor(143, 224, 190);
        break;
    default:
        break;
    }
    m_from = QColor(255, 255, 255);
    for (int i = 0; i < 4; ++i)
        m_icons[i]->setVisible(i == icon);
    m_lblIcon->setText(word);
    m_lblIcon->adjustSize();
}

void NotificationPopup::fitMessage()
{
    // Measured as the label draws it: word-wrapped, '&' taken literally.
    const QFontMetrics fm(m_lblMsg->font());
    const int needed = fm.boundingRect(QRect(0, 0, MessageWidth, 1 << 20),
                             int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap), m_lblMsg->text())
                           .height();
    if (needed > MessageHeight) {
        const int grow = needed - MessageHeight;
        m_lblMsg->resize(MessageWidth, needed);
        resize(width(), height() + grow);
    }
}

void NotificationPopup::buildBackground()
{
    const int w = width();
    const int h = height();
    m_background = QImage(w, h, QImage::Format_RGB888);
    QPainter p(&m_background);
    for (int i = 0; i < w; ++i) {
        // Integer steps truncating towards zero, the same on every row.
        const QColor c(m_from.red() + i * (m_to.red() - m_from.red()) / w,
            m_from.green() + i * (m_to.green() - m_from.green()) / w,
            m_from.blue() + i * (m_to.blue() - m_from.blue()) / w);
        p.setPen(c);
        p.drawLine(i, 0, i, h - 1);
    }
    p.setPen(QColor(119, 119, 119));
    p.drawRect(0, 0, w - 1, h - 1);
}

void NotificationPopup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, m_background);
}

QPoint NotificationPopup::startPosition() const
{
    const QRect wa = workArea();
    const int right = wa.x() + wa.width();
    const int bottom = wa.y() + wa.height();
    switch (m_placement) {
    case 0:
        return {wa.x() - width() + 1, (bottom - height()) / 2};
    case 1:
        return {right - 1, (bottom - height()) / 2};
    case 2:
        return {right - width(), wa.y() - height() + 1};
    default:
        return {right - width() - 5, bottom - 1};
    }
}

QPoint NotificationPopup::restingPosition() const
{
    const QRect wa = workArea();
    const int right = wa.x() + wa.width();
    const int bottom = wa.y() + wa.height();
    const QPoint start = startPosition();
    switch (m_placement) {
    case 0:
        return {wa.x(), start.y()};
    case 1:
        return {right - width(), start.y()};
    case 2:
        return {start.x(), wa.y()};
    default:
        return {start.x(), bottom - height()};
    }
}

bool NotificationPopup::atRest() const
{
    const QRect wa = workArea();
    switch (m_placement) {
    case 0:
        return x() >= wa.x();
    case 1:
        return x() <= wa.x() + wa.width() - width();
    case 2:
        return y() >= wa.y();
    default:
        return y() + height() <= wa.y() + wa.height();
    }
}

bool NotificationPopup::outOfSight() const
{
    const QRect wa = workArea();
    switch (m_placement) {
    case 0:
        return x() <= wa.x() - width() + 2;
    case 1:
        return x() >= wa.x() + wa.width() - 2;
    case 2:
        return y() <= wa.y() - height() + 1;
    default:
        return y() >= wa.y() + wa.height() - 2;
    }
}

void NotificationPopup::slideInTick()
{
    ++m_counter;
    if (atRest()) {
        m_slideIn->stop();
        setState(State::Resting);
        m_rest->start();
        return;
    }
    const int step = stepPixels();
    const QPoint rest = restingPosition();
    QPoint pos = this->pos();
    switch (m_placement) {
    case 0:
        pos.rx() = qMin(pos.x() + step, rest.x());
        break;
    case 1:
        pos.rx() = qMax(pos.x() - step, rest.x());
        break;
    case 2:
        pos.ry() = qMin(pos.y() + step, rest.y());
        break;
    default:
        pos.ry() = qMax(pos.y() - step, rest.y());
        break;
    }
    move(pos);
}

void NotificationPopup::leave()
{
    m_slideIn->stop();
    m_rest->stop();
    setState(State::SlidingOut);
    m_slideOut->start();
}

void NotificationPopup::slideOutTick()
{
    // Leaves at the speed it had reached, slowing to a pixel per tick.
    if (m_counter > 0)
        --m_counter;
    const int step = stepPixels();
    QPoint pos = this->pos();
    switch (m_placement) {
    case 0:
        pos.rx() -= step;
        break;
    case 1:
        pos.rx() += step;
        break;
    case 2:
        pos.ry() -= step;
        break;
    default:
        pos.ry() += step;
        break;
    }
    move(pos);
    if (outOfSight()) {
        m_slideOut->stop();
        hide();
        deleteLater();
    }
}

void NotificationPopup::mousePressEvent(QMouseEvent *event)
{
    // The window, its icon and its title word (their presses come up here).
    if (event->button() == Qt::LeftButton)
        leave();
    event->accept();
}

bool NotificationPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_lblMsg)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return true; // the message text never sends the pop-up away
    case QEvent::MouseButtonRelease: {
        const auto *me = static_cast<QMouseEvent *>(event);
        if (m_link && !m_linkTarget.isEmpty() && me->button() == Qt::LeftButton
            && m_lblMsg->rect().contains(me->position().toPoint()))
            Prompts::current().openUrl(QUrl::fromUserInput(m_linkTarget));
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}
