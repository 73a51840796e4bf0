#pragma once
// Shows the pop-ups core code asks for as NotificationPopup windows. GUI thread only.

#include "notify/Notifier.h"

class QtNotifier : public Notifier {
public:
    void showPopup(const QString &text, PopupKind kind) override;
    void showLinkPopup(const QString &text, const QString &target) override;
};
