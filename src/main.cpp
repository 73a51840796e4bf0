// Process start: the application object, AppDir, the Qt prompts and the
// main window, whose first showing runs the start-up.

#include "app/AppEnv.h"
#include "app/ProgramInfo.h"
#include "app/MainComposer.h"
#include "app/MainWindow.h"
#include "data/QtBookDialogs.h"
#include "notify/Notifier.h"
#include "notify/QtNotifier.h"
#include "notify/QtPrompts.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(programTitle());
    installQtTranslations();
    QGuiApplication::setDesktopFileName(u"veskcont"_s);
    QApplication::setWindowIcon(QIcon(u":/app/veskcont.png"_s));
    AppEnv::resolveAppDir(QCoreApplication::applicationDirPath());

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
