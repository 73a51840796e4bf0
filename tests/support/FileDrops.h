#pragma once
// Files dragged from a file manager, as the window system hands them to a
// widget: enter, move and drop with a text/uri-list, offering copy, move
// and link as Nautilus does. And a count of the dialogs shown meanwhile.
// GUI tests only.

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

struct DropOutcome {
    bool entered = false; // a drop cursor while entering
    bool moved = false;   // and while moving over the widget
    bool dropped = false; // the drop was taken, as a copy
    bool taken() const { return entered && moved && dropped; }
    bool refused() const { return !entered && !moved && !dropped; }
};

// The drop is sent even when the drag was refused, so a refusal is seen to
// do nothing.
inline DropOutcome dropUrls(QWidget *target, const QList<QUrl> &urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at = target->rect().center();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    DropOutcome out;
    QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    out.entered = enter.isAccepted();
    QDragMoveEvent over(at, offered, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &over);
    out.moved = over.isAccepted();
    QDropEvent drop(at, offered, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    out.dropped = drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
    return out;
}

inline DropOutcome dropFiles(QWidget *target, const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    return dropUrls(target, urls);
}

// Counts how often a window with the object name is shown.
class ShowCount : public QObject {
public:
    explicit ShowCount(const QString &name) : m_name(name) { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->objectName() == m_name)
            ++count;
        return false;
    }

private:
    QString m_name;
};
