#include "records/ReadOnlyFields.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

void ReadOnlyFields::apply(QWidget *panel)
{
    auto *filter = new ReadOnlyFields(panel);
    for (QWidget *w : panel->findChildren<QWidget *>()) {
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            edit->setReadOnly(true);
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
            memo->setReadOnly(true);
        } else if (auto *rich = qobject_cast<QTextEdit *>(w)) {
            rich->setReadOnly(true);
        } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(w)) {
            spin->setReadOnly(true); // a date box then opens no calendar either
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            if (combo->lineEdit())
                combo->lineEdit()->setReadOnly(true);
            combo->installEventFilter(filter);
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            button->setEnabled(false);
        }
    }
}

bool ReadOnlyFields::eventFilter(QObject *watched, QEvent *event)
{
    const auto *combo = qobject_cast<QComboBox *>(watched);
    if (!combo)
        return false;
    switch (event->type()) {
    case QEvent::Wheel:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The list would open; a click into the text reaches the text box
        // itself and still selects.
        return true;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
        case Qt::Key_Enter:
        case Qt::Key_Return:
            return false;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
            // Moving in the text (and selecting with Shift) is reading;
            // a drop-down without a text box would choose by them.
            return !combo->lineEdit();
        default:
            // Copying and selecting all go to the text box; every other
            // key would choose from the list.
            if (combo->lineEdit() && (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)))
                return false;
            return true;
        }
    }
    default:
        return false;
    }
}
