#pragma once
// Shared pieces of the benchmarks: best-of-three timing, the sqlite3 shell
// floor, resident memory, and the one-line report
//   "name: 0.231 s; floor: 0.305 s; ratio: 0.76"
//   "name: 123.4 MB; floor: 100.0 MB; ratio: 1.23"
//
// scripts/bench hands the generated books over in the environment:
//   VESK_BENCH_BOOK         book with 100,000 contracts (and a few hundred groups)
//   VESK_BENCH_GROUP_ID     ID of a user group of that book with 1,000 visible descendants
//   VESK_BENCH_GROUPS_BOOK  book with 20,000 groups up to depth 8
// A bench executable may also be run by hand with these set.

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace bench {

// Runs `run` n times and returns the shortest wall time in seconds. `setup`
// (not timed) runs before each run, e.g. to drop what the last run built.
double bestOf(int n, const std::function<void()> &run, const std::function<void()> &setup = {});
inline double bestOf3(const std::function<void()> &run, const std::function<void()> &setup = {})
{
    return bestOf(3, run, setup);
}

// Wall time of one child process (argv[0] looked up in PATH), its output sent
// to /dev/null. `env` entries "NAME=value" are added to the environment.
// Exits the benchmark with a message when the program cannot run or fails.
double processSeconds(const QStringList &argv, const QStringList &env = {});

// The floor: the sqlite3 shell opening `book` and running `sql` with its
// output sent to /dev/null, best of three. `shellArgs` go before the file
// name (e.g. {"-csv"}).
double shellSeconds(const QString &book, const QString &sql, const QStringList &shellArgs = {});

// The statement with its "?" placeholders replaced by SQL literals, for the
// shell floor only (the application itself always binds).
QString inlineValues(const QString &sql, const QVariantList &values);

// Resident set size of this process (VmRSS) and its peak (VmHWM), in MB.
double rssMB();
double peakRssMB();
// Returns freed heap pages to the system so the next rssMB() is not inflated
// by what an earlier step left behind.
void trimMemory();
// Size of a file in MB.
double fileMB(const QString &path);

// One report line on stdout.
void printTime(const QString &name, double seconds, double floorSeconds);
void printMemory(const QString &name, double mb, double floorMb);
void printSkipped(const QString &name, const QString &reason);

// The books and the group of the environment above; exit with a message when unset.
QString bookPath();
QString groupsBookPath();
// A copy of the benchmark book in `dir`, for figures that change it; exits on failure.
QString copyOfBook(const QString &dir, const QString &name);
qint64 bigGroupId();

// Prints the message to stderr and exits with status 1.
[[noreturn]] void fail(const QString &message);

} // namespace bench
