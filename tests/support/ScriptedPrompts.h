#pragma once
// The scripted user: answers questions from a queue and records every text
// shown, so tests can assert exact messages.

#include "app/Prompts.h"

#include <QList>
#include <QVariant>
#include <functional>

struct ShownPrompt {
    QString kind;    // "message", "askYesNo", "askYesNoCancel", "confirm", "input", "openFile", ...
    QString text;    // message text, or the label of an input box
    QString caption;
    PromptIcon icon = PromptIcon::None;
    int timedSeconds = 0;
};

class ScriptedPrompts : public Prompts {
public:
    ScriptedPrompts();  // installs itself
    ~ScriptedPrompts() override; // uninstalls itself

    // Queue answers in the order the questions will come:
    // bool for askYesNo/confirm, PromptAnswer for askYesNoCancel,
    // QString for input and file dialogs, cancel() for a cancelled dialog.
    ScriptedPrompts &answer(const QVariant &value);
    ScriptedPrompts &answerYesNoCancel(PromptAnswer a);
    ScriptedPrompts &cancel();
    int pendingAnswers() const { return int(m_answers.size()); }
    int unansweredQuestions() const { return m_unanswered; }

    // Runs once, the next time a Yes/No question is shown, before it is
    // answered: what happens while the user has not answered yet.
    std::function<void()> whileAsking;

    QList<ShownPrompt> shown;
    QStringList texts() const;           // texts of everything shown, in order
    QString lastText() const;
    const ShownPrompt *last() const { return shown.isEmpty() ? nullptr : &shown.last(); }
    QList<QUrl> openedUrls;
    void clear() { shown.clear(); openedUrls.clear(); }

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
                     const QString &defaultSuffix = QString(),
                     OverwriteCheck check = OverwriteCheck::ByDialog) override;
    // How the last save dialog was to check an existing file.
    OverwriteCheck lastOverwriteCheck = OverwriteCheck::ByDialog;
    QString chooseFolder(const QString &caption, const QString &dir) override;
    bool openUrl(const QUrl &url) override;

private:
    QVariant take();
    QList<QVariant> m_answers;
    int m_unanswered = 0;
    Prompts *m_previous = nullptr;
};
