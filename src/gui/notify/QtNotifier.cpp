#include "notify/QtNotifier.h"

#include "notify/TFMsg.h"

void QtNotifier::showPopup(const QString &text, int kind) { TFMsg::showPopup(text, kind); }

void QtNotifier::showLinkPopup(const QString &text, const QString &target) { TFMsg::showLinkPopup(text, target); }
