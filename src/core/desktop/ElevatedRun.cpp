#include "desktop/ElevatedRun.h"

#include <QEventLoop>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

ElevatedRun::ElevatedRun(QObject *parent) : QObject(parent)
{
    connect(&m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit)
            done(Failed);
        // 126: the prompt was dismissed; 127: not authorised.
        else if (code == 126 || code == 127)
            done(Declined);
        else if (code == 0)
            done(Succeeded);
        else if (code == 1)
            done(WorkFailed);
        else
            done(Failed);
    });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            done(Declined);
    });
}

void ElevatedRun::start(const QString &executable, const QString &word)
{
    const QString pkexec = QStandardPaths::findExecutable(u"pkexec"_s);
    m_running = true;
    if (pkexec.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this] { done(Declined); }, Qt::QueuedConnection);
        return;
    }
    m_process.start(pkexec, {executable, word});
}

ElevatedRun::Result ElevatedRun::run(const QString &executable, const QString &word)
{
    Result result = Failed;
    QEventLoop loop;
    connect(this, &ElevatedRun::finished, &loop, [&](Result r) {
        result = r;
        loop.quit();
    });
    start(executable, word);
    loop.exec();
    return result;
}

void ElevatedRun::done(Result r)
{
    if (!m_running)
        return;
    m_running = false;
    emit finished(r);
}
