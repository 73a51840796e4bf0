#pragma once
// Files dragged in from a file manager: a text/uri-list of file:// URLs, as
// Nautilus, Dolphin and Thunar send them. GUI thread only.

#include <QStringList>

class QDropEvent;
class QMimeData;

// The local paths of the dropped URLs; empty when there is none or any of
// them is not a local file (a web link, a drag from our own lists).
QStringList droppedLocalFiles(const QMimeData *mime);

// Takes the drag or drop as a copy, so the file manager never removes its
// file whatever we do with it; ignores it when copying is not offered.
// True when taken.
bool takeAsCopy(QDropEvent *event);
