#pragma once
// The notification pop-up: a small borderless window that slides in from an
// edge of the screen's work area, rests for PopupSeconds and slides out
// again, without taking the keyboard focus. A click on the window, its icon
// or its title word sends it away at once; in the link variant a click on
// the message text opens the link target (through Prompts::openUrl) and the
// pop-up carries on. GUI thread only; the list of pop-ups is locked because
// it is process-wide.

#include "notify/Popup.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QWidget>

class QLabel;
class QTimer;

class NotificationPopup : public QWidget {
    Q_OBJECT
public:
    enum class State { SlidingIn, Resting, SlidingOut };

    // Shows a pop-up with the PopupPlacement and PopupSeconds in force and
    // returns at once; the pop-up deletes itself when it has slid out.
    static NotificationPopup *showPopup(const QString &text, PopupKind kind);
    static NotificationPopup *showLinkPopup(const QString &text, const QString &target);
    // Pop-ups that exist now, oldest first.
    static QList<NotificationPopup *> popups();
    // Releases every pop-up at once (application exit).
    static void closeAll();

    // Work area of the screen: the screen without panels and task bars.
    static QRect workArea();

    QString text() const;
    PopupKind kind() const { return m_kind; }
    int placement() const { return m_placement; }
    bool isLink() const { return m_link; }
    QString linkTarget() const { return m_linkTarget; }
    State state() const { return m_state; }
    int step() const { return m_counter; }
    int restMilliseconds() const;
    QPoint startPosition() const;
    QPoint restingPosition() const;
    const QImage &background() const { return m_background; }

    // Driven by the pop-up's own timers; public so the motion can be
    // stepped exactly.
    void slideInTick();
    void slideOutTick();
    void leave();

    static constexpr int ClientWidth = 179;
    static constexpr int ClientHeight = 92;
    static constexpr int MessageWidth = 160;
    static constexpr int MessageHeight = 39;
    static constexpr int SlideIntervalMs = 15;

    ~NotificationPopup() override;

signals:
    void stateChanged(NotificationPopup::State state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    NotificationPopup();
    static NotificationPopup *create(const QString &text, PopupKind kind, bool link, const QString &target);
    void setKind(PopupKind kind);
    void setState(State state);
    void fitMessage();
    void buildBackground();
    bool atRest() const;
    bool outOfSight() const;
    int stepPixels() const { return m_counter * 3 / 11 + 1; }

    QLabel *m_icons[4] = {};
    QLabel *m_lblIcon = nullptr;
    QLabel *m_lblMsg = nullptr;
    QTimer *m_slideIn = nullptr;
    QTimer *m_slideOut = nullptr;
    QTimer *m_rest = nullptr;
    QImage m_background;
    QColor m_from;
    QColor m_to;
    PopupKind m_kind = PopupKind::Info;
    int m_placement = 3;
    bool m_link = false;
    QString m_linkTarget;
    int m_counter = 0;
    State m_state = State::SlidingIn;
};
