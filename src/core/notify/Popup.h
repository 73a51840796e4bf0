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

// The placement and resting time in force are appState().popupPlacement
// and appState().popupSeconds.
constexpr int DefaultPopupPlacement = 3;
constexpr int DefaultPopupSeconds = 5;

void showPopup(const QString &text, int kind);
// Kind "information"; a click on the text opens target (file or address).
void showLinkPopup(const QString &text, const QString &target);
