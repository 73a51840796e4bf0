#include "app/Settings.h"

#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/ConfigIni.h"

#include <QCryptographicHash>

using namespace Qt::StringLiterals;

namespace {
const QString kPath = u"Path"_s;
const QString kView = u"View"_s;
const QString kBak = u"Bak"_s;
const QString kRemind = u"Remind"_s;
const QString kSystem = u"system"_s;
const QString kSfile = u"sfile"_s;
const QString kFirstTime = u"firsttime"_s;

// A count of days or seconds that must be positive; 0 (and nonsense
// below it) means the default.
int positiveOr(int value, int def) { return value > 0 ? value : def; }

bool saved(ConfigIni &ini, QString *error)
{
    const bool ok = ini.save();
    if (!ok && error)
        *error = ini.errorString();
    return ok;
}
} // namespace

WindowBounds loadSettings()
{
    ConfigIni ini;
    WindowBounds b;
    b.top = ini.readInt(kPath, u"Top"_s, 0);
    b.left = ini.readInt(kPath, u"Left"_s, 0);
    b.height = ini.readInt(kPath, u"Height"_s, 600);
    b.width = ini.readInt(kPath, u"Width"_s, 800);

    AppSettings &s = appState().settings;
    s.bakCount = ini.readInt(kBak, u"BakCount"_s, 0);
    s.bakLastDate = ini.readDate(kBak, u"BakLastDate"_s, QDate());
    s.bakDays = positiveOr(ini.readInt(kBak, u"BakDays"_s, 5), 5);
    s.bakPath = ini.readText(kBak, u"BakPath"_s, defaultBackupFolder);
    if (s.bakPath.isEmpty())
        s.bakPath = defaultBackupFolder;
    s.bakAuto = ini.readFlag(kBak, u"BakAuto"_s, false);
    s.remindDay = positiveOr(ini.readInt(kRemind, u"day"_s, 30), 30);
    s.remindView = ini.readFlag(kRemind, u"View"_s, false);
    s.remindDesktop = ini.readFlag(kRemind, u"Desktop"_s, true);
    s.dlgCloseTime = positiveOr(ini.readInt(kSystem, u"dlgCloseTime"_s, 10), 10);
    s.checkUpdate = ini.readFlag(kSystem, u"CheckUpdate"_s, false);
    return b;
}

bool saveSettings(const WindowBounds &bounds, std::optional<int> skin, QString *error)
{
    ConfigIni ini;
    const AppSettings &s = appState().settings;

    ini.writeText(kPath, u"WindowState"_s, bounds.maximized ? u"wsMaximized"_s : u"wsNormal"_s);
    ini.writeInt(kPath, u"Top"_s, bounds.top);
    ini.writeInt(kPath, u"Left"_s, bounds.left);
    ini.writeInt(kPath, u"Height"_s, bounds.height);
    ini.writeInt(kPath, u"Width"_s, bounds.width);

    if (skin)
        ini.writeInt(kView, u"Skin"_s, *skin);

    // BakCount in the file counts the distinct days on which the program
    // was closed since the last backup, that day included.
    const QDate today = AppEnv::today();
    if (ini.readDate(kBak, u"BakDate"_s, today.addDays(1)) != today) {
        ini.writeDate(kBak, u"BakDate"_s, today);
        ini.writeInt(kBak, u"BakCount"_s, s.bakCount + 1);
    }
    if (s.bakCount == 0)
        ini.writeInt(kBak, u"BakCount"_s, 1);

    if (s.bakLastDate.isValid())
        ini.writeDate(kBak, u"BakLastDate"_s, s.bakLastDate);
    ini.writeInt(kBak, u"BakDays"_s, s.bakDays);
    ini.writeText(kBak, u"BakPath"_s, s.bakPath);
    ini.writeFlag(kBak, u"BakAuto"_s, s.bakAuto);
    ini.writeInt(kRemind, u"day"_s, s.remindDay);
    ini.writeFlag(kRemind, u"View"_s, s.remindView);
    ini.writeFlag(kRemind, u"Desktop"_s, s.remindDesktop);
    ini.writeInt(kSystem, u"dlgCloseTime"_s, s.dlgCloseTime);
    return saved(ini, error);
}

int readSkinSetting() { return ConfigIni().readInt(kView, u"Skin"_s, noSkinNumber); }

QString readRememberedFile()
{
    ConfigIni ini;
    if (!ini.exists())
        return kFirstTime;
    return ini.readText(kSfile, u"localfile"_s);
}

bool saveRememberedFile(const QString &file, QString *error)
{
    ConfigIni ini;
    ini.writeText(kSfile, u"localfile"_s, file);
    return saved(ini, error);
}

namespace {
const QString kNotice = u"Notice"_s;

// A book's address may hold a password: only its hash is written.
QString noticeKey(const QString &book)
{
    return QString::fromLatin1(QCryptographicHash::hash(book.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}
} // namespace

NoticeMark readNoticeMark(const QString &book)
{
    // "yyyy-MM-dd n n n ..."
    const QStringList f = ConfigIni().readText(kNotice, noticeKey(book)).split(u' ', Qt::SkipEmptyParts);
    NoticeMark mark;
    if (f.isEmpty())
        return mark;
    mark.day = QDate::fromString(f.first(), u"yyyy-MM-dd"_s);
    for (qsizetype i = 1; i < f.size(); ++i)
        mark.counts << f.at(i).toInt();
    return mark;
}

bool saveNoticeMark(const QString &book, const NoticeMark &mark)
{
    QStringList f{mark.day.toString(u"yyyy-MM-dd"_s)};
    for (int n : mark.counts)
        f << QString::number(n);
    ConfigIni ini;
    ini.writeText(kNotice, noticeKey(book), f.join(u' '));
    return ini.save();
}

bool saveBackupParams()
{
    ConfigIni ini;
    const AppSettings &s = appState().settings;
    ini.writeInt(kBak, u"BakDays"_s, s.bakDays);
    ini.writeText(kBak, u"BakPath"_s, s.bakPath);
    ini.writeFlag(kBak, u"BakAuto"_s, s.bakAuto);
    return ini.save();
}

bool saveBakLastDate(const QDate &day)
{
    ConfigIni ini;
    ini.writeDate(kBak, u"BakLastDate"_s, day);
    return ini.save();
}

bool saveCheckUpdate(bool checkUpdate)
{
    appState().settings.checkUpdate = checkUpdate;
    ConfigIni ini;
    ini.writeFlag(kSystem, u"CheckUpdate"_s, checkUpdate);
    return ini.save();
}
