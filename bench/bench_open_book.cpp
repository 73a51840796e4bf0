// open_book: from the start of the process until the main window of the
// 100,000-contract book is shown and painted (veskcont quits right there when
// VESKCONT_EXIT_WHEN_SHOWN=1). Floor: the sqlite3 shell opening the same file
// and counting Contract.

#include "BenchUtil.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString name = QStringLiteral("open_book");

    QString exe = qEnvironmentVariable("VESK_BENCH_VESKCONT");
    if (exe.isEmpty())
        exe = QStringLiteral(VESK_VESKCONT_PATH);
    if (!QFileInfo(exe).isExecutable()) {
        bench::printSkipped(name, QStringLiteral("no veskcont"));
        return 0;
    }
    const QString book = bench::bookPath();

    // A fresh AppDir per run: no Config.ini from an earlier run decides anything.
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        QTemporaryDir appDir;
        if (!appDir.isValid())
            bench::fail(QStringLiteral("no temporary folder"));
        best = std::min(best, bench::processSeconds(
                                  {exe, book},
                                  {QStringLiteral("VESKCONT_APPDIR=") + appDir.path(),
                                   QStringLiteral("VESKCONT_EXIT_WHEN_SHOWN=1"),
                                   QStringLiteral("QT_QPA_PLATFORM=offscreen")}));
    }
    const double floor = bench::shellSeconds(book, QStringLiteral("SELECT count(*) FROM Contract;"));
    bench::printTime(name, best, floor);
    return 0;
}
