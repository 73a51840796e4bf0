#include "notify/BackgroundTask.h"

#include "data/Db.h"
#include "notify/TaskProgressDialog.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {
// Work ending sooner shows no window (the windows take no input meanwhile).
constexpr int kShowAfterMs = 400;
// How often the bar follows the work, and a cancel is sent again.
constexpr int kRefreshMs = 100;
} // namespace

struct BackgroundTask::Control::State {
    std::atomic_bool cancelled{false};
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::mutex mutex;
    std::function<void()> interrupt;

    void callInterrupt()
    {
        std::lock_guard lock(mutex);
        if (interrupt)
            interrupt();
    }
};

bool BackgroundTask::Control::isCancelled() const { return m_state->cancelled; }

void BackgroundTask::Control::setProgress(qint64 done, qint64 total)
{
    m_state->total = total;
    m_state->done = done;
}

void BackgroundTask::Control::setInterrupt(std::function<void()> interrupt)
{
    std::lock_guard lock(m_state->mutex);
    m_state->interrupt = std::move(interrupt);
}

BackgroundTask::Control::Interruption::Interruption(Control &control, Db &db) : m_control(control)
{
    if (db.isOpen())
        control.setInterrupt(db.connection().interrupter());
}

BackgroundTask::Control::Interruption::~Interruption() { m_control.setInterrupt({}); }

bool BackgroundTask::run(
    QWidget *parent, const QString &caption, const QString &label, const std::function<void(Control &)> &work)
{
    auto state = std::make_shared<Control::State>();
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&work, &failure, state] {
        Control control(state);
        try {
            work(control);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();

    QTimer showTimer;
    showTimer.setSingleShot(true);
    QObject::connect(&showTimer, &QTimer::timeout, &loop, &QEventLoop::quit);
    showTimer.start(kShowAfterMs);
    while (!thread->isFinished() && showTimer.isActive())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!thread->isFinished()) {
        TaskProgressDialog dialog(caption, label, parent);
        dialog.setWindowModality(Qt::ApplicationModal);
        QObject::connect(&dialog, &TaskProgressDialog::cancelPressed, &dialog, [state] {
            state->cancelled = true;
            state->callInterrupt();
        });
        QTimer refresh;
        QObject::connect(&refresh, &QTimer::timeout, &dialog, [&dialog, state] {
            dialog.setProgress(state->done, state->total);
            if (state->cancelled)
                state->callInterrupt();
        });
        refresh.start(kRefreshMs);
        dialog.setProgress(state->done, state->total);
        dialog.show();
        while (!thread->isFinished())
            loop.exec();
        refresh.stop();
        dialog.finish();
    }
    thread->wait();
    if (failure && !state->cancelled)
        std::rethrow_exception(failure);
    return state->cancelled;
}
