#pragma once
// The five skins of 设置 → 皮肤: finished style sheets compiled into the
// program (":/skins/skinN.qss"), laid over the Fusion style so they look the
// same on every desktop. Number 10 (and any other number) is the desktop's
// own look. GUI thread only.

#include "app/Settings.h"
#include <QList>
#include <QString>

class SkinStore {
public:
    struct Item {
        int number;
        QString caption;
        QString objectName;
        bool dark = false; // light text on dark surfaces
    };
    static constexpr int noSkin = noSkinNumber;

    // The menu items in menu order, "取消皮肤" first.
    static const QList<Item> &menuItems();
    static bool isSkin(int number) { return number >= 0 && number <= 4; }
    // The style sheet of skin number; empty for no skin or a missing sheet.
    static QString styleSheet(int number);
    // Puts skin number on the whole application (every window and dialog);
    // anything but 0 to 4 brings back the desktop's own look. False when
    // the sheet of a skin could not be read (the look is then left alone).
    static bool apply(int number);
    // The skin now on the application (noSkin when none).
    static int active();
};
