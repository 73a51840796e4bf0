#pragma once
// Config.ini: a Windows-style INI text file in AppDir. Section and key names
// match without regard to letter case; lines this program does not know
// stay as they were. The file is UTF-8; a value that is not valid UTF-8
// (written by an older version in the GBK code page) reads as GB18030.
//
// Writes only change memory; save() replaces the file through a temporary
// file in the same folder and a rename, so a failed write (read-only folder
// or file, full disk) leaves the old file whole. Failures are not reported
// to the user, only returned.
//
// Not thread-safe: use one instance per thread.

#include <QDate>
#include <QString>
#include <memory>

class ConfigIni {
public:
    // Loads AppEnv::appDir() + "Config.ini".
    ConfigIni();
    explicit ConfigIni(const QString &path);
    ~ConfigIni();
    ConfigIni(const ConfigIni &) = delete;
    ConfigIni &operator=(const ConfigIni &) = delete;

    static QString defaultPath();
    QString path() const { return m_path; }
    // Whether the file existed when it was loaded (or was saved since).
    bool exists() const { return m_exists; }

    bool hasKey(const QString &section, const QString &key) const;

    // A missing key, or a value that is not a decimal integer, yields def.
    int readInt(const QString &section, const QString &key, int def) const;
    // Stored as "1"/"0"; any integer other than 0 reads as true.
    bool readFlag(const QString &section, const QString &key, bool def) const;
    QString readText(const QString &section, const QString &key, const QString &def = QString()) const;
    // ISO "yyyy-MM-dd". A missing key yields def; a text that is no date
    // yields an invalid QDate (it matches no real day).
    QDate readDate(const QString &section, const QString &key, const QDate &def) const;

    void writeInt(const QString &section, const QString &key, int value);
    void writeFlag(const QString &section, const QString &key, bool value);
    void writeText(const QString &section, const QString &key, const QString &value);
    void writeDate(const QString &section, const QString &key, const QDate &value);

    // Writes the file if anything changed; true when the file now holds
    // the values in memory.
    bool save();

private:
    struct Data;
    std::unique_ptr<Data> d;
    QString m_path;
    bool m_exists = false;
    bool m_dirty = false;
};
