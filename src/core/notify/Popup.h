#pragma once
// The notification pop-up as the rest of the program calls it. Callers set
// PopupPlacement and PopupSeconds right before a pop-up and leave them set;
// later pop-ups use whatever is in force. GUI thread only.

#include <QString>

// Kinds of pop-up; every value other than these three shows as information.
namespace PopupKind {
constexpr int Error = 0;
constexpr int Info = 1;
constexpr int Warning = 2;
constexpr int SystemTip = 3;
} // namespace PopupKind

// Edge the next pop-ups slide in from: 0 left, 1 right, 2 top, 3 (and any
// other value) bottom.
extern int PopupPlacement;
// Seconds a pop-up rests before it slides out.
extern int PopupSeconds;

constexpr int DefaultPopupPlacement = 3;
constexpr int DefaultPopupSeconds = 5;

void ShowPopup(const QString &text, int kind);
// Kind "information"; a click on the text opens target (file or address).
void ShowLinkPopup(const QString &text, const QString &target);
