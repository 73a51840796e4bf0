#pragma once
// Config.ini: a Windows-style INI text file in AppDir. Section and key names
// match without regard to letter case; lines this program does not know
// stay as they were. The file is UTF-8; a value that is not valid UTF-8
// (written by an older version in the GBK code page) reads as GB18030.
//
// The file is read whole whatever bytes it holds: NUL bytes (what a crash
// leaves) are skipped, and so are lines that are not "key=value" or a
// section name. Every section and key read stays in the file when it is
// written back, also those this program does not know.
//
// Writes only change memory; save() replaces the file through a temporary
// file in the same folder and a rename, so a failed write (read-only folder
// or file, full disk) leaves the old file whole. A file that exists but
// cannot be read is never replaced. Failures are returned with the
// system's reason in errorString(); saying them to the user is the
// caller's business.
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
    // Why the last read or save failed (the system's words), or empty.
    QString errorString() const { return m_error; }

private:
    struct Data;
    std::unique_ptr<Data> d;
    QString m_path;
    bool m_exists = false;
    bool m_dirty = false;
    bool m_unreadable = false;
    QString m_error;
};
