// Process start: the application object, AppDir, the Qt prompts and the
// main window, whose first showing runs the start-up.

#include "app/AppEnv.h"
#include "app/ConfigIni.h"
#include "app/StartupCommand.h"
#include "desktop/DesktopIntegration.h"
#include "app/ProgramInfo.h"
#include "app/MainComposer.h"
#include "app/MainWindow.h"
#include "data/books/CopyBookCommand.h"
#include "data/QtBookDialogs.h"
#include "notify/Notifier.h"
#include "notify/QtNotifier.h"
#include "notify/QtPrompts.h"
#include "records/ExportIcsCommand.h"
#include "records/ImportCommand.h"
#include "views/AccessibleComboBox.h"
#include "views/ExportPdfCommand.h"

#include <QApplication>
#include <QFile>
#include <QTextStream>
#include <QFileInfo>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
// A command word's work on the standard streams, with the arguments after the word.
int runWithoutWindow(int (*command)(const QStringList &, QIODevice &, QTextStream &, QTextStream &))
{
    QFile in;
    in.open(stdin, QIODevice::ReadOnly);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return command(QCoreApplication::arguments().mid(2), in, out, err);
}
} // namespace

int main(int argc, char *argv[])
{
    // A command word is the desktop work of an elevated copy, which has no
    // display: done before any window, reported by the exit code, and
    // Config.ini is not touched.
    if (argc >= 2 && StartupCommand::isCommandWord(QString::fromLocal8Bit(argv[1]))) {
        QCoreApplication core(argc, argv);
        return DesktopIntegration(QCoreApplication::applicationFilePath())
            .runCommandWord(QCoreApplication::arguments().at(1));
    }

    // Work without a window: reported on stdout and stderr, in Chinese.
    if (argc >= 2 && qstrcmp(argv[1], "export-ics") == 0) {
        QCoreApplication core(argc, argv);
        return runWithoutWindow(runExportIcs);
    }
    if (argc >= 2 && qstrcmp(argv[1], "import") == 0) {
        QCoreApplication core(argc, argv);
        return runWithoutWindow(runImport);
    }

    // A book copied between a file and a server: no window, no Config.ini.
    if (argc >= 2 && qstrcmp(argv[1], "copy-book") == 0) {
        QCoreApplication core(argc, argv);
        return runWithoutWindow(runCopyBook);
    }

    // The list's PDF is painted with fonts, which need the GUI library but
    // no display: the offscreen platform serves on any machine.
    if (argc >= 2 && qstrcmp(argv[1], "export-pdf") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication gui(argc, argv);
        return runWithoutWindow(runExportPdf);
    }

    if (argc == 2 && qstrcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", qPrintable(versionLine()));
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(programTitle());
    QApplication::setApplicationVersion(programVersion());
    installQtTranslations();
    QGuiApplication::setDesktopFileName(u"veskcont"_s);
    QApplication::setWindowIcon(QIcon(u":/app/veskcont.png"_s));
    // Before any window: screen readers name each drop-down after its label.
    AccessibleComboBox::install();
    AppEnv::resolveAppDir(QCoreApplication::applicationDirPath());
    // The first run makes this program the handler of data files for the
    // user, silently. Not for runs with their own AppDir (tests, benchmarks,
    // screenshots), which must leave the user's desktop alone.
    if (!qEnvironmentVariableIsSet("VESKCONT_APPDIR") && !QFileInfo::exists(ConfigIni::defaultPath()))
        DesktopIntegration(QCoreApplication::applicationFilePath()).writeAssociation(DesktopIntegration::Scope::User);

    QtPrompts prompts;
    Prompts::install(&prompts);
    QtNotifier notifier;
    Notifier::install(&notifier);

    MainWindow window(QCoreApplication::arguments().mid(1));
    new MainComposer(window);
    QtBookDialogs dialogs(&window);
    window.setBookDialogs(&dialogs);
    prompts.setParentWidget(&window);

    // Benchmarks measure the way to a painted main window and stop there.
    if (qEnvironmentVariableIsSet("VESKCONT_EXIT_WHEN_SHOWN"))
        QObject::connect(&window, &MainWindow::firstPainted, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    window.show(); // runs the start-up sequence first
    const int rc = window.isRunning() ? app.exec() : 0;
    Notifier::install(nullptr);
    Prompts::install(nullptr);
    return rc;
}
