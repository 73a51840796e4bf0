#include "notify/Popup.h"

#include "notify/Notifier.h"


void showPopup(const QString &text, PopupKind kind) { Notifier::current().showPopup(text, kind); }

void showLinkPopup(const QString &text, const QString &target) { Notifier::current().showLinkPopup(text, target); }
