#include "backup/BackupCommands.h"

#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/Prompts.h"
#include "app/Settings.h"
#include "data/Db.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::StringLiterals;

QString BackupCommands::defaultPath() { return defaultBackupFolder; }

QString BackupCommands::documentsPath()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty()) // no home folder known: never a folder at the root
        documents = QDir::homePath();
    const QString folder = QDir::cleanPath(documents + u"/vadudev"_s);
    QDir().mkpath(folder);
    return folder;
}

void BackupCommands::applyParams(int days, bool automatic, const QString &path)
{
    AppSettings &s = appState().settings;
    s.bakDays = days;
    s.bakAuto = automatic;
    s.bakPath = path;
    if (saveBackupParams())
        Prompts::current().message(u"设置成功。"_s, u"提示"_s, PromptIcon::Information);
    else
        Prompts::current().message(
            u"备份设置未能写入 Config.ini，只在本次运行中有效。"_s, u"提示"_s, PromptIcon::Warning);
}

BackupResult BackupCommands::startBackup(Db &book)
{
    AppSettings &s = appState().settings;
    BackupResult r = BookBackup::makeBackupCopy(book, s.bakPath, BookBackup::Suffix::None);
    // Only a taken name is helped by another name; other failures are said as they are.
    if (r.failure == BackupResult::Failure::NameTaken) {
        if (!Prompts::current().askYesNo(
                u"当前备份出错,可能备份名称重复,是否要重新备份?"_s, QString(), PromptIcon::Question))
            return r;
        r = BookBackup::makeBackupCopy(book, s.bakPath, BookBackup::Suffix::Random);
    }
    // No pg_dump for a server book: the server's own backup applies, nothing failed here.
    if (r.failure == BackupResult::Failure::NoDumpTool) {
        Prompts::current().message(r.error, QString(), PromptIcon::Information);
        return r;
    }
    if (!r.ok()) {
        Prompts::current().message(u"备份失败：%1"_s.arg(r.error), QString(), PromptIcon::Error);
        return r;
    }
    noteBackupMade();
    Prompts::current().message(
        u"备份的文件名为:%1"_s.arg(QDir::toNativeSeparators(r.path)), QString(), PromptIcon::Information);
    return r;
}

BackupResult BackupCommands::autoBackup(Db &book)
{
    AppSettings &s = appState().settings;
    BackupResult r = BookBackup::makeBackupCopy(book, s.bakPath, BookBackup::Suffix::Random);
    if (r.ok())
        noteBackupMade();
    return r;
}

void BackupCommands::noteBackupMade()
{
    AppSettings &s = appState().settings;
    s.bakCount = 0;
    s.bakLastDate = AppEnv::today();
    // Written now, not at exit: a run that ends without closing must not
    // lead to a second automatic copy the same day.
    saveBakLastDate(s.bakLastDate);
}

QString BackupCommands::autoBackupStatus(const BackupResult &result)
{
    if (result.ok())
        return u"自动备份成功!路径为:%1"_s.arg(QDir::toNativeSeparators(result.path));
    if (result.failure == BackupResult::Failure::NoDumpTool)
        return result.error;
    return u"自动备份失败：%1"_s.arg(result.error);
}

void BackupCommands::showFolder(const QString &bakPath)
{
    const QString folder = BookBackup::folderFor(bakPath);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        Prompts::current().openUrl(QUrl::fromLocalFile(folder));
}
