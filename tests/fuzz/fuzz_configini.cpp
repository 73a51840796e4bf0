// Config.ini as the program reads it at start and writes it at exit.
#include "FuzzSupport.h"

#include "app/ConfigIni.h"
#include "app/Settings.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTemporaryDir &dir = fuzzAppDir();
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qsizetype(size));
    }
    loadSettings();
    readSkinSetting();
    readRememberedFile();
    ConfigIni ini(path);
    ini.readDate(QStringLiteral("Bak"), QStringLiteral("LastBak"), QDate());
    ini.writeText(QStringLiteral("sfile"), QStringLiteral("localfile"), QStringLiteral("/tmp/a.vsk"));
    ini.save();
    return 0;
}
