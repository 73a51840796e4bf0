#include "app/Prompts.h"

#include <QtGlobal>

namespace {
Prompts *g_prompts = nullptr;

// Used before any implementation is installed: says nothing, declines all.
class SilentPrompts final : public Prompts {
public:
    void message(const QString &, const QString &, PromptIcon, int) override {}
    bool askYesNo(const QString &, const QString &, PromptIcon, bool) override { return false; }
    PromptAnswer askYesNoCancel(const QString &, const QString &, PromptIcon, PromptAnswer) override
    {
        return PromptAnswer::Cancel;
    }
    bool confirm(const QString &, const QString &, PromptIcon, int) override { return false; }
    std::optional<QString> inputText(const QString &, const QString &, const QString &, bool) override
    {
        return std::nullopt;
    }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QStringList openFiles(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &, const QString &, OverwriteCheck) override
    {
        return {};
    }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    bool openUrl(const QUrl &) override { return false; }
};
} // namespace

Prompts &Prompts::current()
{
    static SilentPrompts silent;
    return g_prompts ? *g_prompts : silent;
}

void Prompts::install(Prompts *prompts) { g_prompts = prompts; }
