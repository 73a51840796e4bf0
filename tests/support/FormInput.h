#pragma once
// Finding a form's boxes by name and typing into them as a user would.
// GUI tests only.

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QWidget>

// The named widget of the form; a missing one stops the test run, as no
// check after it could mean anything.
template <class W> W *child(QWidget *form, const QString &name)
{
    W *w = form->findChild<W *>(name);
    if (!w)
        qFatal("no widget %s", qPrintable(name));
    return w;
}

// Replaces the box's text; Chinese arrives through the input method, as
// from a real IME.
inline void typeText(QLineEdit *edit, const QString &text)
{
    edit->clear();
    QInputMethodEvent ime;
    ime.setCommitString(text);
    QApplication::sendEvent(edit, &ime);
}
