#pragma once
// One instance of a window class at a time: brings back the open one, or
// makes a new one. GUI thread only.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <type_traits>

// Looks for an open window of class Form (with that caption when given);
// creates one (with parent) when there is none. A minimised window comes
// back to normal. A modal request runs a newly made dialog modally
// (returning when it closes); otherwise the window is shown non-modally.
// The result may be null afterwards when the window deleted itself on close.
template <class Form>
QPointer<Form> showSingleForm(
    bool modal, const std::optional<QString> &caption = std::nullopt, QWidget *parent = nullptr)
{
    static_assert(std::is_base_of_v<QWidget, Form>);
    QPointer<Form> form;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *f = dynamic_cast<Form *>(w);
        if (f && (!caption || f->windowTitle() == *caption)) {
            form = f;
            break;
        }
    }
    bool created = false;
    if (!form) {
        form = new Form(parent);
        if (caption)
            form->setWindowTitle(*caption);
        created = true;
    }
    if (form->isMinimized())
        form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
    if (modal && created) {
        if constexpr (std::is_base_of_v<QDialog, Form>) {
            form->exec();
        } else {
            form->setWindowModality(Qt::ApplicationModal);
            form->show();
        }
    } else {
        form->show();
        form->raise();
        form->activateWindow();
    }
    return form;
}
