#include "support/ScriptedPrompts.h"

#include <QDebug>
#include <QTest>
#include <utility>

namespace {
struct Cancelled {};
} // namespace
Q_DECLARE_METATYPE(Cancelled)

ScriptedPrompts::ScriptedPrompts()
{
    m_previous = &Prompts::current();
    Prompts::install(this);
}

ScriptedPrompts::~ScriptedPrompts()
{
    // Back to whatever was installed before, unless that was the silent default.
    Prompts::install(m_previous);
}

ScriptedPrompts &ScriptedPrompts::answer(const QVariant &value)
{
    m_answers.append(value);
    return *this;
}

ScriptedPrompts &ScriptedPrompts::answerYesNoCancel(PromptAnswer a)
{
    return answer(QVariant::fromValue(int(a)));
}

ScriptedPrompts &ScriptedPrompts::cancel() { return answer(QVariant::fromValue(Cancelled{})); }

QVariant ScriptedPrompts::take()
{
    if (m_answers.isEmpty()) {
        ++m_unanswered;
        // A question the test did not expect is a failure, not a silent Cancel.
        QTest::qFail("ScriptedPrompts: a question came with no answer queued", __FILE__, __LINE__);
        return QVariant::fromValue(Cancelled{});
    }
    return m_answers.takeFirst();
}

static bool isCancel(const QVariant &v) { return v.metaType() == QMetaType::fromType<Cancelled>(); }

QStringList ScriptedPrompts::texts() const
{
    QStringList out;
    for (const auto &p : shown)
        out << p.text;
    return out;
}

QString ScriptedPrompts::lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }

void ScriptedPrompts::message(const QString &text, const QString &caption, PromptIcon icon, int timedSeconds)
{
    shown.append({QStringLiteral("message"), text, caption, icon, timedSeconds});
}

bool ScriptedPrompts::askYesNo(const QString &text, const QString &caption, PromptIcon icon, bool)
{
    shown.append({QStringLiteral("askYesNo"), text, caption, icon, 0});
    if (auto pending = std::exchange(whileAsking, {}))
        pending();
    const QVariant v = take();
    return !isCancel(v) && v.toBool();
}

PromptAnswer ScriptedPrompts::askYesNoCancel(const QString &text, const QString &caption, PromptIcon icon,
                                             PromptAnswer)
{
    shown.append({QStringLiteral("askYesNoCancel"), text, caption, icon, 0});
    const QVariant v = take();
    if (isCancel(v))
        return PromptAnswer::Cancel;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? PromptAnswer::Yes : PromptAnswer::No;
    return PromptAnswer(v.toInt());
}

bool ScriptedPrompts::confirm(const QString &text, const QString &caption, PromptIcon icon, int timedSeconds)
{
    shown.append({QStringLiteral("confirm"), text, caption, icon, timedSeconds});
    const QVariant v = take();
    return !isCancel(v) && v.toBool();
}

std::optional<QString> ScriptedPrompts::inputText(const QString &caption, const QString &label, const QString &,
                                                  bool)
{
    shown.append({QStringLiteral("input"), label, caption, PromptIcon::None, 0});
    const QVariant v = take();
    if (isCancel(v))
        return std::nullopt;
    return v.toString();
}

QString ScriptedPrompts::openFile(const QString &caption, const QString &, const QString &filter)
{
    shown.append({QStringLiteral("openFile"), filter, caption, PromptIcon::None, 0});
    const QVariant v = take();
    return isCancel(v) ? QString() : v.toString();
}

QStringList ScriptedPrompts::openFiles(const QString &caption, const QString &, const QString &filter)
{
    shown.append({QStringLiteral("openFiles"), filter, caption, PromptIcon::None, 0});
    const QVariant v = take();
    return isCancel(v) ? QStringList() : v.toStringList();
}

QString ScriptedPrompts::saveFile(const QString &caption, const QString &, const QString &filter, const QString &,
                                  OverwriteCheck check)
{
    lastOverwriteCheck = check;
    shown.append({QStringLiteral("saveFile"), filter, caption, PromptIcon::None, 0});
    const QVariant v = take();
    return isCancel(v) ? QString() : v.toString();
}

QString ScriptedPrompts::chooseFolder(const QString &caption, const QString &)
{
    shown.append({QStringLiteral("chooseFolder"), QString(), caption, PromptIcon::None, 0});
    const QVariant v = take();
    return isCancel(v) ? QString() : v.toString();
}

bool ScriptedPrompts::openUrl(const QUrl &url)
{
    openedUrls.append(url);
    return true;
}
