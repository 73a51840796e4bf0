#include "BenchUtil.h"

#include <QRegularExpression>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QVariant>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <malloc.h>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char **environ;

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kProcessTimeoutSeconds = 300;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double statusFieldMB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key)) {
            // "VmRSS:    123456 kB"
            const QByteArray num = line.mid(key.size()).trimmed().split(' ').value(0);
            return num.toDouble() / 1024.0;
        }
    }
    return 0.0;
}

QString envOrFail(const char *name)
{
    const QByteArray v = qgetenv(name);
    if (v.isEmpty())
        fail(QStringLiteral("%1 is not set (run through scripts/bench)").arg(QString::fromLatin1(name)));
    return QString::fromLocal8Bit(v);
}

QString sqlLiteral(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', 17);
    default: {
        QString s = v.toString();
        s.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + s + QLatin1Char('\'');
    }
    }
}

} // namespace

double bestOf(int n, const std::function<void()> &run, const std::function<void()> &setup)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < n; ++i) {
        if (setup)
            setup();
        const auto start = Clock::now();
        run();
        best = std::min(best, secondsSince(start));
    }
    return best;
}

double processSeconds(const QStringList &argv, const QStringList &env)
{
    if (argv.isEmpty())
        fail(QStringLiteral("processSeconds: no program"));

    std::vector<std::string> args;
    for (const QString &a : argv)
        args.push_back(a.toStdString());
    std::vector<char *> cargs;
    for (std::string &a : args)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);

    // The current environment with `env` laid over it.
    std::vector<std::string> envs;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        bool overridden = false;
        for (const QString &x : env)
            if (x.section(QLatin1Char('='), 0, 0).toStdString() == name)
                overridden = true;
        if (!overridden)
            envs.push_back(entry);
    }
    for (const QString &x : env)
        envs.push_back(x.toStdString());
    std::vector<char *> cenv;
    for (std::string &e : envs)
        cenv.push_back(e.data());
    cenv.push_back(nullptr);

    // stderr goes to a file that is shown only when the program fails, so
    // the report stays one line per figure.
    QTemporaryFile errors;
    if (!errors.open())
        fail(QStringLiteral("no temporary file"));
    const QByteArray errorsPath = QFile::encodeName(errors.fileName());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorsPath.constData(), O_WRONLY | O_TRUNC, 0);

    const auto start = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, cargs[0], &actions, nullptr, cargs.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        fail(QStringLiteral("cannot start %1").arg(argv.first()));
    // A program that hangs (say, on a dialog nobody answers) is killed
    // rather than stalling the whole run.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool killed = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, std::chrono::seconds(kProcessTimeoutSeconds), [&] { return done; })) {
            killed = true;
            kill(pid, SIGKILL);
        }
    });
    int status = 0;
    const pid_t waited = waitpid(pid, &status, 0);
    const double secs = secondsSince(start);
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
    const QString command = argv.join(QLatin1Char(' '));
    if (waited < 0)
        fail(QStringLiteral("waitpid failed for %1").arg(command));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const QByteArray text = errors.readAll();
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        if (killed)
            fail(QStringLiteral("%1 did not finish within %2 s").arg(command).arg(kProcessTimeoutSeconds));
        if (WIFSIGNALED(status))
            fail(QStringLiteral("%1 ended by signal %2").arg(command).arg(WTERMSIG(status)));
        fail(QStringLiteral("%1 failed with exit code %2").arg(command).arg(WEXITSTATUS(status)));
    }
    return secs;
}

double shellSeconds(const QString &book, const QString &sql, const QStringList &shellArgs)
{
    QStringList argv{QStringLiteral("sqlite3"), QStringLiteral("-batch")};
    argv += shellArgs;
    // The shell has no book_text(); on the generated UTF-8 books it is the
    // identity, so the floor runs the bare column.
    QString shellSql = sql;
    static const QRegularExpression bookText(QStringLiteral("book_text\\(([^()]*)\\)"));
    shellSql.replace(bookText, QStringLiteral("\\1"));
    argv << book << shellSql;
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < 3; ++i)
        best = std::min(best, processSeconds(argv));
    return best;
}

QString inlineValues(const QString &sql, const QVariantList &values)
{
    QString out;
    out.reserve(sql.size() + 16 * values.size());
    int next = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            quote = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            out += c;
        } else if (c == QLatin1Char('?')) {
            if (next >= values.size())
                fail(QStringLiteral("inlineValues: more placeholders than values"));
            out += sqlLiteral(values.at(next++));
        } else {
            out += c;
        }
    }
    if (next != values.size())
        fail(QStringLiteral("inlineValues: more values than placeholders"));
    return out;
}

double rssMB() { return statusFieldMB("VmRSS"); }
double peakRssMB() { return statusFieldMB("VmHWM"); }
void trimMemory() { malloc_trim(0); }

double fileMB(const QString &path)
{
    return static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

void printTime(const QString &name, double seconds, double floorSeconds)
{
    const double ratio = floorSeconds > 0 ? seconds / floorSeconds : 0.0;
    std::printf("%s: %.3f s; floor: %.3f s; ratio: %.2f\n", qPrintable(name), seconds, floorSeconds,
                ratio);
    std::fflush(stdout);
}

void printMemory(const QString &name, double mb, double floorMb)
{
    const double ratio = floorMb > 0 ? mb / floorMb : 0.0;
    std::printf("%s: %.1f MB; floor: %.1f MB; ratio: %.2f\n", qPrintable(name), mb, floorMb, ratio);
    std::fflush(stdout);
}

void printSkipped(const QString &name, const QString &reason)
{
    std::printf("%s: skipped (%s)\n", qPrintable(name), qPrintable(reason));
    std::fflush(stdout);
}

QString bookPath() { return envOrFail("VESK_BENCH_BOOK"); }
QString groupsBookPath() { return envOrFail("VESK_BENCH_GROUPS_BOOK"); }

QString copyOfBook(const QString &dir, const QString &name)
{
    if (dir.isEmpty())
        fail(QStringLiteral("no temporary folder"));
    const QString book = dir + QLatin1Char('/') + name;
    if (!QFile::copy(bookPath(), book))
        fail(QStringLiteral("cannot copy the book"));
    return book;
}

qint64 bigGroupId()
{
    bool ok = false;
    const qint64 id = envOrFail("VESK_BENCH_GROUP_ID").toLongLong(&ok);
    if (!ok)
        fail(QStringLiteral("VESK_BENCH_GROUP_ID is not a number"));
    return id;
}

void fail(const QString &message)
{
    std::fprintf(stderr, "bench: %s\n", qPrintable(message));
    std::exit(1);
}

} // namespace bench
