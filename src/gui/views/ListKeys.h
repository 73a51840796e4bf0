#pragma once
// The keys of a list's commands: Enter edits the current row, Delete
// removes, Insert adds. The key works while the list itself has the focus
// (not while a cell is being edited); menus show it beside the command and
// the tool tip names it.
//
// Thread-safety: GUI thread only.

#include <QKeySequence>
#include <QList>

class QAction;
class QWidget;

namespace ListKeys {
QList<QKeySequence> edit();   // Enter (both keys)
QList<QKeySequence> remove(); // Delete
QList<QKeySequence> add();    // Insert

// Gives the action its keys on the list and names the first in its tool tip.
void bind(QWidget *list, QAction *action, const QList<QKeySequence> &keys);
} // namespace ListKeys
