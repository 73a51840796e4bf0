#pragma once
// The pictures of the list toolbars (":/app/tool/", drawn by
// resources/make_icons.py), found by the object name of each command, so a
// command shows the same picture on every toolbar it is on.

class QToolBar;

// Gives every command of bar that has a picture its picture. A submenu
// button is looked up by its menu's object name. Without the pictures
// compiled in (tests), the commands keep their texts.
void setToolIcons(QToolBar *bar);
