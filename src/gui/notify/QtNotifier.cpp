#include "notify/QtNotifier.h"

#include "notify/NotificationPopup.h"

void QtNotifier::showPopup(const QString &text, PopupKind kind) { NotificationPopup::showPopup(text, kind); }

void QtNotifier::showLinkPopup(const QString &text, const QString &target) { NotificationPopup::showLinkPopup(text, target); }
