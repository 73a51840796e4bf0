#pragma once
// Every message box, question, input box, file or folder dialog and shell
// open goes through this interface. The application installs the Qt one;
// tests install a scripted user. GUI thread only.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

enum class PromptIcon { None, Information, Warning, Error, Question };

enum class PromptAnswer { Yes, No, Cancel, Ok };
// Who asks before an existing file is replaced: the save dialog or its caller.
enum class OverwriteCheck { ByDialog, ByCaller };

class Prompts {
public:
    virtual ~Prompts() = default;

    // A message box with one OK button. timedSeconds > 0 arms the
    // self-closing countdown (0 = not timed).
    virtual void message(const QString &text, const QString &caption, PromptIcon icon,
                         int timedSeconds = 0) = 0;
    // Yes/No question; defaultYes picks the default button. Never timed.
    virtual bool askYesNo(const QString &text, const QString &caption, PromptIcon icon,
                          bool defaultYes = true) = 0;
    // Yes/No/Cancel question.
    virtual PromptAnswer askYesNoCancel(const QString &text, const QString &caption, PromptIcon icon,
                                        PromptAnswer defaultAnswer = PromptAnswer::Yes) = 0;
    // OK/Cancel confirmation; true for OK.
    virtual bool confirm(const QString &text, const QString &caption, PromptIcon icon,
                         int timedSeconds = 0) = 0;
    // Input box; nullopt when cancelled.
    virtual std::optional<QString> inputText(const QString &caption, const QString &label,
                                             const QString &initial = QString(), bool password = false) = 0;
    // File dialogs; empty text when cancelled. A filter is "description|patterns"
    // pairs joined by "|", patterns by ";" ("合同文件|*.vsk|全部|*.*").
    virtual QString openFile(const QString &caption, const QString &dir, const QString &filter) = 0;
    virtual QStringList openFiles(const QString &caption, const QString &dir, const QString &filter) = 0;
    // A caller that asks its own question about an existing file passes
    // OverwriteCheck::ByCaller, so the user is not asked twice.
    virtual QString saveFile(const QString &caption, const QString &dir, const QString &filter,
                             const QString &defaultSuffix = QString(),
                             OverwriteCheck check = OverwriteCheck::ByDialog) = 0;
    virtual QString chooseFolder(const QString &caption, const QString &dir) = 0;
    // Shell open of a document, folder or web address.
    virtual bool openUrl(const QUrl &url) = 0;

    // Convenience wrappers.
    void inform(const QString &text, const QString &caption = QString(), int timedSeconds = 0)
    {
        message(text, caption, PromptIcon::Information, timedSeconds);
    }
    void warn(const QString &text, const QString &caption = QString(), int timedSeconds = 0)
    {
        message(text, caption, PromptIcon::Warning, timedSeconds);
    }
    void error(const QString &text, const QString &caption = QString(), int timedSeconds = 0)
    {
        message(text, caption, PromptIcon::Error, timedSeconds);
    }

    // An error the user reads: a Chinese sentence saying what failed, then
    // the database's or system's own message as detail.
    static QString failureText(const QString &whatFailed, const QString &detail)
    {
        return detail.isEmpty() ? whatFailed : whatFailed + QLatin1Char('\n') + detail;
    }
    void fail(const QString &whatFailed, const QString &detail, const QString &caption = QString())
    {
        error(failureText(whatFailed, detail), caption);
    }

    // The installed implementation; the caller keeps ownership.
    static Prompts &current();
    static void install(Prompts *prompts);
};
