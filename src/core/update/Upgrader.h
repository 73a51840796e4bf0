#pragma once
// The online update ("在线更新", "立即更新(&D)"): reads the information file
// on the update server, compares its version number with ours, asks, then
// downloads the new program, checks its size, SHA-256 and signature and only
// then installs it. A portable install (AppEnv::isPortable) gets the new
// executable renamed over the old one, which stays beside it as
// "<name>.bak"; otherwise the checked download is saved in the downloads
// folder and shown. Everything the user reads goes through Prompts.
// GUI thread only; one run at a time.

#include "update/UpgradeInfo.h"

#include <QNetworkReply>
#include <QObject>
#include "app/ProgramInfo.h"

#include <QPointer>
#include <optional>

class QFile;
class QNetworkAccessManager;

class Upgrader : public QObject {
    Q_OBJECT
public:
    static inline const qint64 currentVersion = programVersionNumber().toLongLong();

    enum Outcome {
        Failed,    // a message said why
        NoUpdate,  // "no update" was said
        Declined,  // the user said no
        Cancelled, // download stopped by the user
        Installed, // new executable in place (portable)
        Saved,     // verified download in the downloads folder
    };
    Q_ENUM(Outcome)

    explicit Upgrader(QObject *parent = nullptr);
    ~Upgrader() override;

    // Defaults: the update server's information file, this executable, the
    // built-in key, the user's downloads folder. Without a key of the right
    // size start() only says the online update is unavailable.
    void setInfoUrl(const QUrl &url) { m_infoUrl = url; }
    void setExecutable(const QString &path) { m_executable = path; }
    void setPublicKey(const QByteArray &key) { m_publicKey = key; }
    void setDownloadsDir(const QString &dir) { m_downloadsDir = dir; }
    // Overrides the portable-install test.
    void setPortable(bool portable) { m_portable = portable; }

    // Starts the check; returns at once. finished() follows.
    void start();
    // Stops a download under way; the partial file is deleted.
    void cancel();
    bool isRunning() const { return m_reply != nullptr; }

    // Where the last run left its result: the installed executable or the
    // saved download.
    QString resultPath() const { return m_resultPath; }
    static bool isPortable(const QString &executable);
    // Said instead of downloading when no release key was built in.
    static QString unavailableText();

signals:
    // Download progress; total is the size the information file gave.
    void downloadStarted(qint64 total);
    void progress(qint64 received, qint64 total);
    // The download stopped (complete, failed or cancelled); checks follow.
    void downloadEnded();
    // The new program is installed; the user agreed to start it now.
    void restartRequested(const QString &executable);
    void finished(Upgrader::Outcome outcome);

private:
    void onInfoFinished();
    void onDownloadReadyRead();
    void onDownloadFinished();
    void askCredentials(QNetworkReply *reply, class QAuthenticator *auth);
    QNetworkReply *get(const QUrl &url);
    void startDownload();
    void install();
    void finish(Outcome outcome);
    void failWith(const QString &text);
    void reportNetworkError(QNetworkReply::NetworkError error, bool infoFile);
    void discardDownload();
    bool portable() const { return m_portable ? *m_portable : isPortable(m_executable); }

    QNetworkAccessManager *m_net = nullptr;
    QPointer<QNetworkReply> m_reply;
    QUrl m_infoUrl;
    QString m_executable;
    QByteArray m_publicKey;
    QString m_downloadsDir;
    UpgradeInfo m_info;
    QFile *m_download = nullptr;
    qint64 m_received = 0;
    bool m_tooLong = false;
    QString m_writeError; // the download could not be written
    bool m_cancelled = false;
    bool m_authAsked = false;
    std::optional<bool> m_portable;
    QString m_resultPath;
};
