#include "backup/BackupCommands.h"

#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/Prompts.h"
#include "app/Settings.h"
#include "backup/BackupDay.h"
#include "data/Db.h"
#include "notify/BackgroundTask.h"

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

namespace {
const QString kCaption = u"备份数据库"_s;

// The copy is made on a thread and a connection of its own, so a long
// pg_dump (or a large file's copy) leaves the windows served; 取消 ends it
// and leaves no file. `claimDay`: the automatic backup of a server book,
// made by the first of its clients to take the day.
BackupResult copyAside(Db &book, QWidget *parent, BookBackup::Suffix suffix, bool claimDay)
{
    const QString bakPath = appState().settings.bakPath;
    if (!book.isOpen())
        return BookBackup::makeBackupCopy(book, bakPath, suffix);
    const QString path = book.path();
    // Taking the day writes to the book; a copy alone only reads it.
    const Db::Mode mode = claimDay && !book.isLocalFile() ? Db::Mode::ReadWrite : Db::Mode::ReadOnly;
    const QDate today = AppEnv::today();
    BackupResult r;
    const bool cancelled
        = BackgroundTask::run(parent, kCaption, u"正在备份数据库..."_s, [&](BackgroundTask::Control &control) {
              Db db;
              try {
                  db.open(path, mode);
              } catch (const DbError &e) {
                  r = BackupResult::failed(u"无法打开要备份的合同数据库。%1"_s.arg(e.message()));
                  return;
              }
              bool claimed = false;
              {
                  BackgroundTask::Control::Interruption interruption(control, db);
                  // A role that may not write cannot take the day: it backs up as before.
                  if (claimDay && !db.isReadOnly() && BackupDay::isKept(db)) {
                      try {
                          claimed = BackupDay::claim(db, today);
                      } catch (const DbError &e) {
                          r = BackupResult::failed(u"无法在服务器账本中记下今天的自动备份。%1"_s.arg(e.message()));
                          return;
                      }
                      if (!claimed) {
                          r = BackupResult::failed(u"服务器账本今天已由其他用户自动备份，这台电脑不再备份。"_s,
                              BackupResult::Failure::DoneElsewhere);
                          return;
                      }
                  }
                  r = BookBackup::makeBackupCopy(db, bakPath, suffix, [&control] { return control.isCancelled(); });
              }
              // No copy: another client may make today's.
              if (claimed && !r.ok()) {
                  try {
                      BackupDay::release(db, today);
                  } catch (const DbError &) { }
              }
          });
    if (cancelled && !r.ok() && r.failure != BackupResult::Failure::DoneElsewhere)
        r = BackupResult::failed(u"备份已取消，没有写入备份文件。"_s, BackupResult::Failure::Cancelled);
    return r;
}
} // namespace

BackupResult BackupCommands::startBackup(Db &book, QWidget *parent)
{
    BackupResult r = copyAside(book, parent, BookBackup::Suffix::None, false);
    // Only a taken name is helped by another name; other failures are said as they are.
    if (r.failure == BackupResult::Failure::NameTaken) {
        if (!Prompts::current().askYesNo(
                u"当前备份出错,可能备份名称重复,是否要重新备份?"_s, QString(), PromptIcon::Question))
            return r;
        r = copyAside(book, parent, BookBackup::Suffix::Random, false);
    }
    // No pg_dump for a server book: the server's own backup applies, nothing
    // failed here; nor when the user stopped it.
    if (r.failure == BackupResult::Failure::NoDumpTool || r.failure == BackupResult::Failure::Cancelled) {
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

BackupResult BackupCommands::autoBackup(Db &book, QWidget *parent)
{
    const BackupResult r = copyAside(book, parent, BookBackup::Suffix::Random, true);
    // Made here or by another client today: the schedule starts again.
    if (r.ok() || r.failure == BackupResult::Failure::DoneElsewhere)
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
    if (result.failure == BackupResult::Failure::NoDumpTool || result.failure == BackupResult::Failure::DoneElsewhere)
        return result.error;
    if (result.failure == BackupResult::Failure::Cancelled)
        return u"自动备份已取消。"_s;
    return u"自动备份失败：%1"_s.arg(result.error);
}

void BackupCommands::showFolder(const QString &bakPath)
{
    const QString folder = BookBackup::folderFor(bakPath);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        Prompts::current().openUrl(QUrl::fromLocalFile(folder));
}
