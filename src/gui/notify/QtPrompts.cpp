#include "notify/QtPrompts.h"

#include "notify/TimedDialogWatcher.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace {
QMessageBox::Icon boxIcon(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Error:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QString qtPattern(const QString &pattern)
{
    QStringList out;
    const QStringList parts = pattern.split(u';', Qt::SkipEmptyParts);
    for (QString p : parts) {
        p = p.trimmed();
        if (p == "*.*"_L1)
            p = u"*"_s;
        if (!p.isEmpty())
            out << p;
    }
    return out.isEmpty() ? u"*"_s : out.join(u' ');
}
} // namespace

QtPrompts::QtPrompts(QWidget *parent) : m_parent(parent) { }

QWidget *QtPrompts::dialogParent() const
{
    // Over an open modal form the box belongs to that form, so it stays on
    // top of it.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (m_parent)
        return m_parent;
    return QApplication::activeWindow();
}

QString QtPrompts::qtFilter(const QString &filter)
{
    if (!filter.contains(u'|'))
        return filter;
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString desc = parts.at(i).trimmed();
        // A description without its pattern filters by itself.
        const QString pattern = i + 1 < parts.size() ? parts.at(i + 1) : desc;
        if (desc.isEmpty() && pattern.trimmed().isEmpty())
            continue;
        const QString qp = qtPattern(pattern);
        if (!desc.isEmpty() && desc.contains(u'(' + qp + u')'))
            entries << desc; // "Filters (*.flt)|*.flt" names its pattern already
        else
            entries << (desc.isEmpty() ? qp : desc) + u" ("_s + qp + u')';
    }
    return entries.join(";;"_L1);
}

int QtPrompts::runBox(QMessageBox &box)
{
    box.exec();
    return box.standardButton(box.clickedButton());
}

void QtPrompts::message(const QString &text, const QString &caption, PromptIcon icon, int timedSeconds)
{
    // Armed before the box exists: the watcher takes the window that is
    // new since arming. Disarmed after it, so a box closed at once does
    // not leave the watcher waiting for whatever window comes up next.
    if (timedSeconds > 0)
        armTimedMessage(timedSeconds);
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::Ok, dialogParent());
    runBox(box);
    if (timedSeconds > 0)
        disarmTimedDialog();
}

bool QtPrompts::askYesNo(const QString &text, const QString &caption, PromptIcon icon, bool defaultYes)
{
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::Yes | QMessageBox::No, dialogParent());
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return runBox(box) == QMessageBox::Yes;
}

PromptAnswer QtPrompts::askYesNoCancel(
    const QString &text, const QString &caption, PromptIcon icon, PromptAnswer defaultAnswer)
{
    QMessageBox box(
        boxIcon(icon), caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, dialogParent());
    box.setDefaultButton(defaultAnswer == PromptAnswer::No ? QMessageBox::No
            : defaultAnswer == PromptAnswer::Cancel        ? QMessageBox::Cancel
                                                           : QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (runBox(box)) {
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    default:
        return PromptAnswer::Cancel;
    }
}

bool QtPrompts::confirm(const QString &text, const QString &caption, PromptIcon icon, int timedSeconds)
{
    if (timedSeconds > 0)
        armTimedMessage(timedSeconds);
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::Ok | QMessageBox::Cancel, dialogParent());
    box.setDefaultButton(QMessageBox::Ok);
    const bool ok = runBox(box) == QMessageBox::Ok;
    if (timedSeconds > 0)
        disarmTimedDialog();
    return ok;
}

std::optional<QString> QtPrompts::inputText(
    const QString &caption, const QString &label, const QString &initial, bool password)
{
    QInputDialog dlg(dialogParent());
    dlg.setInputMode(QInputDialog::TextInput);
    dlg.setWindowTitle(caption);
    dlg.setLabelText(label);
    dlg.setTextValue(initial);
    dlg.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.textValue();
}

QString QtPrompts::openFile(const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileName(dialogParent(), caption, dir, qtFilter(filter));
}

QStringList QtPrompts::openFiles(const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileNames(dialogParent(), caption, dir, qtFilter(filter));
}

QString QtPrompts::saveFile(const QString &caption, const QString &dir, const QString &filter,
                            const QString &defaultSuffix, OverwriteCheck check)
{
    QFileDialog dlg(dialogParent(), caption, dir, qtFilter(filter));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    QString suffix = defaultSuffix;
    if (suffix.startsWith(u'.'))
        suffix.remove(0, 1);
    dlg.setDefaultSuffix(suffix);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, check == OverwriteCheck::ByCaller);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}

QString QtPrompts::chooseFolder(const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(dialogParent(), caption, dir);
}

bool QtPrompts::openUrl(const QUrl &url) { return QDesktopServices::openUrl(url); }
