#pragma once
// The Prompts the user sees: Qt message boxes, input boxes, file and folder
// dialogs and the desktop's URL handler. Timed messages arm the
// self-closing watcher before the box is shown. GUI thread only.

#include "app/Prompts.h"

#include <QPointer>
#include <QWidget>

class QMessageBox;

class QtPrompts : public Prompts {
public:
    // Dialogs are parented to the modal window in front, else to parent,
    // else to the active window.
    explicit QtPrompts(QWidget *parent = nullptr);
    void setParentWidget(QWidget *parent) { m_parent = parent; }

    void message(const QString &text, const QString &caption, PromptIcon icon, int timedSeconds = 0) override;
    bool askYesNo(const QString &text, const QString &caption, PromptIcon icon, bool defaultYes = true) override;
    PromptAnswer askYesNoCancel(const QString &text, const QString &caption, PromptIcon icon,
        PromptAnswer defaultAnswer = PromptAnswer::Yes) override;
    bool confirm(const QString &text, const QString &caption, PromptIcon icon, int timedSeconds = 0) override;
    std::optional<QString> inputText(const QString &caption, const QString &label, const QString &initial = QString(),
        bool password = false) override;
    QString openFile(const QString &caption, const QString &dir, const QString &filter) override;
    QStringList openFiles(const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFile(const QString &caption, const QString &dir, const QString &filter,
        const QString &defaultSuffix = QString(), OverwriteCheck check = OverwriteCheck::ByDialog) override;
    QString chooseFolder(const QString &caption, const QString &dir) override;
    bool openUrl(const QUrl &url) override;

    // "desc|pattern|desc|pattern" (patterns separated by ';') to Qt's
    // "desc (pattern);;desc (pattern)". A filter without '|' is taken as
    // already in Qt's form. "*.*" means every file, as "*" does here.
    static QString qtFilter(const QString &filter);

private:
    QWidget *dialogParent() const;
    // Runs the box; returns the standard button pressed.
    static int runBox(QMessageBox &box);

    QPointer<QWidget> m_parent;
};
