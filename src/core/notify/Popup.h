#pragma once
// The notification pop-up as the rest of the program calls it. Callers set
// PopupPlacement and PopupSeconds right before a pop-up and leave them set;
// later pop-ups use whatever is in force. GUI thread only.

#include <QString>

// Kinds of pop-up; a value outside these shows as information.
enum class PopupKind { Error = 0, Info = 1, Warning = 2, SystemTip = 3 };

// The placement and resting time in force are appState().popupPlacement
// and appState().popupSeconds.
constexpr int DefaultPopupPlacement = 3;
constexpr int DefaultPopupSeconds = 5;

void showPopup(const QString &text, PopupKind kind);
// Kind "information"; a click on the text opens target (file or address).
void showLinkPopup(const QString &text, const QString &target);
