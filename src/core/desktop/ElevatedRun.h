#pragma once
// The second, elevated run of the program for one command word:
// "pkexec <executable> <word>". pkexec's absence, a dismissed prompt and a
// refused authorisation all count as declined (DesktopIntegration::
// declinedCode): the caller then does the work for the current user. The
// elevated copy has no display; it reports by its exit code, which this
// run waits for without blocking the event loop. GUI thread only.

#include <QObject>
#include <QProcess>

class ElevatedRun : public QObject {
    Q_OBJECT
public:
    enum Result { Succeeded, Declined, WorkFailed, Failed };
    Q_ENUM(Result)

    explicit ElevatedRun(QObject *parent = nullptr);

    void start(const QString &executable, const QString &word);
    // Starts and waits in a local event loop.
    Result run(const QString &executable, const QString &word);

signals:
    void finished(ElevatedRun::Result result);

private:
    void done(Result r);
    QProcess m_process;
    bool m_running = false;
};
