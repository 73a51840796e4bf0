#include "app/ConfigIni.h"

#include "app/TextCodec.h"

#include "app/AppEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <SimpleIni.h>
#include <string>

struct ConfigIni::Data {
    // char storage holding UTF-8; SI_NoCase folds ASCII letters only,
    // which is what section and key names use.
    CSimpleIniA ini{true, false, false};
};

namespace {
std::string utf8(const QString &s) { return s.toStdString(); }

QString decode(const char *raw) { return decodeLegacyText(QByteArray(raw)); }
} // namespace

ConfigIni::ConfigIni() : ConfigIni(defaultPath()) { }

ConfigIni::ConfigIni(const QString &path) : d(std::make_unique<Data>()), m_path(path)
{
    d->ini.SetSpaces(false); // "key=value", as Windows writes it
    QFile file(m_path);
    m_exists = file.exists();
    if (!m_exists)
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_unreadable = true;
        m_error = file.errorString();
        return;
    }
    QByteArray bytes = file.readAll();
    // A crash or power loss leaves runs of NUL bytes; the parser would stop
    // at the first one and the rewrite at exit would drop everything after it.
    bytes.removeIf([](char c) { return c == '\0'; });
    if (d->ini.LoadData(bytes.constData(), size_t(bytes.size())) < 0) {
        m_unreadable = true;
        m_error = QStringLiteral("文件内容无法读取。");
    }
}

ConfigIni::~ConfigIni() = default;

QString ConfigIni::defaultPath() { return AppEnv::appDir() + QStringLiteral("Config.ini"); }

bool ConfigIni::hasKey(const QString &section, const QString &key) const
{
    return d->ini.GetValue(utf8(section).c_str(), utf8(key).c_str()) != nullptr;
}

int ConfigIni::readInt(const QString &section, const QString &key, int def) const
{
    const char *raw = d->ini.GetValue(utf8(section).c_str(), utf8(key).c_str());
    if (!raw)
        return def;
    bool ok = false;
    const int value = QString::fromUtf8(raw).trimmed().toInt(&ok, 10);
    return ok ? value : def;
}

bool ConfigIni::readFlag(const QString &section, const QString &key, bool def) const
{
    return readInt(section, key, def ? 1 : 0) != 0;
}

QString ConfigIni::readText(const QString &section, const QString &key, const QString &def) const
{
    const char *raw = d->ini.GetValue(utf8(section).c_str(), utf8(key).c_str());
    return raw ? decode(raw) : def;
}

QDate ConfigIni::readDate(const QString &section, const QString &key, const QDate &def) const
{
    const char *raw = d->ini.GetValue(utf8(section).c_str(), utf8(key).c_str());
    if (!raw)
        return def;
    return QDate::fromString(QString::fromUtf8(raw).trimmed(), Qt::ISODate);
}

void ConfigIni::writeText(const QString &section, const QString &key, const QString &value)
{
    const std::string s = utf8(section), k = utf8(key), v = utf8(value);
    const char *old = d->ini.GetValue(s.c_str(), k.c_str());
    if (old && v == old)
        return;
    d->ini.SetValue(s.c_str(), k.c_str(), v.c_str());
    m_dirty = true;
}

void ConfigIni::writeInt(const QString &section, const QString &key, int value)
{
    writeText(section, key, QString::number(value));
}

void ConfigIni::writeFlag(const QString &section, const QString &key, bool value)
{
    writeText(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void ConfigIni::writeDate(const QString &section, const QString &key, const QDate &value)
{
    writeText(section, key, value.toString(Qt::ISODate));
}

bool ConfigIni::save()
{
    if (!m_dirty)
        return true;
    // Rewriting a file we could not read would drop every line it holds.
    if (m_unreadable)
        return false;
    // A file the user made read-only is left alone rather than replaced,
    // even by root, who could rename over it.
    const QFileInfo info(m_path);
    if (info.exists() && (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner))) {
        m_error = QStringLiteral("文件是只读的。");
        return false;
    }
    std::string out;
    if (d->ini.Save(out) < 0) {
        m_error = QStringLiteral("内存不足。");
        return false;
    }
    QSaveFile file(m_path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return false;
    }
    if (file.write(out.data(), qint64(out.size())) != qint64(out.size())) {
        m_error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        m_error = file.errorString();
        return false;
    }
    m_exists = true;
    m_dirty = false;
    m_error.clear();
    return true;
}
