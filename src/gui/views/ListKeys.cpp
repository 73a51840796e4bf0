#include "views/ListKeys.h"

#include <QAction>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace ListKeys {
// Keypad Enter first, so menus show "Enter"; Return is the main key.
QList<QKeySequence> edit() { return {QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)}; }
QList<QKeySequence> remove() { return {QKeySequence(Qt::Key_Delete)}; }
QList<QKeySequence> add() { return {QKeySequence(Qt::Key_Insert)}; }

void bind(QWidget *list, QAction *action, const QList<QKeySequence> &keys)
{
    if (!list || !action || keys.isEmpty())
        return;
    action->setShortcuts(keys);
    // Only the list: the same keys belong to the other lists and to cell editors.
    action->setShortcutContext(Qt::WidgetShortcut);
    list->addAction(action);
    const QString key = keys.first().toString(QKeySequence::NativeText);
    action->setToolTip(action->text() + u" ("_s + key + u')');
}
} // namespace ListKeys
