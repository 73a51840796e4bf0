#include "notify/Popup.h"

#include "notify/Notifier.h"

int PopupPlacement = DefaultPopupPlacement;
int PopupSeconds = DefaultPopupSeconds;

void ShowPopup(const QString &text, int kind) { Notifier::current().showPopup(text, kind); }

void ShowLinkPopup(const QString &text, const QString &target) { Notifier::current().showLinkPopup(text, target); }
