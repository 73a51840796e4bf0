#pragma once
// Core code asks for a notification pop-up through this interface; the GUI
// installs the one that shows the sliding window. Before anything is
// installed pop-ups are dropped silently. GUI thread only.

#include "notify/Popup.h"

#include <QString>

class Notifier {
public:
    virtual ~Notifier() = default;

    // A pop-up of the given kind with the PopupPlacement and PopupSeconds in
    // force now. Returns at once.
    virtual void showPopup(const QString &text, PopupKind kind) = 0;
    // An information pop-up whose message text opens target when clicked.
    virtual void showLinkPopup(const QString &text, const QString &target) = 0;

    // The installed implementation; the caller keeps ownership.
    static Notifier &current();
    // nullptr goes back to the silent one.
    static void install(Notifier *notifier);
};
