/*
 * Gives each attachment widget test a fresh book with one contract, a window whose grid lists that
 * contract's attachments in ID order, and an AttachmentCommands bound to the book, the contract id
 * and the grid. The constructor resets the shared app state and storage modes. Each listChanged
 * from the commands bumps changes and reloads the grid, so a test can check counts, rows and cells
 * as soon as a command returns. whenModal is armed before a call that blocks in exec(), and it
 * polls until the named dialog is up.
 */
#pragma once
// What the attachment widget tests share: a book with one contract, its
// attachment list in a grid, the scripted user, and a way to act on the
// next modal dialog of exec()-based code.

#include "app/AppState.h"
#include "attachments/AttachmentCommands.h"
#include "data/Db.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"
#include "views/DataGrid.h"
#include "views/GridModel.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QtTest>
#include <functional>

// Runs fn on the next modal dialog with the object name once it is shown.
inline void whenModal(const QString &name, std::function<void(QDialog *)> fn)
{
    // The application's child: a dialog that never comes leaves no leak behind.
    auto *timer = new QTimer(qApp);
    // Polled every 10 ms, since the dialog appears only once the code under test has entered
    // exec().
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, name, fn] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dlg || dlg->objectName() != name || !dlg->isVisible())
            return;
        // Stopped before fn runs, so fn is called once even if it spins the event loop.
        timer->stop();
        timer->deleteLater();
        fn(dlg);
        // A failed check inside fn must not leave the test waiting forever.
        QTimer::singleShot(3000, dlg, [dlg] {
            if (dlg->isVisible())
                dlg->reject();
        });
    });
    timer->start();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A failed check returns from writeFile only; the calling test goes on and is reported as
    // failed.
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A placeholder rather than empty bytes makes a missing file show plainly in a failed
    // QCOMPARE.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

struct AttachmentGuiFixture {
    ScriptedPrompts prompts;
    TestBook book;
    QString contId = book.addContract({{QStringLiteral("ContName"), QStringLiteral("甲")}});
    QWidget window;
    DataGrid *grid = new DataGrid(&window);
    // Declared after book, contId and grid, so those are built first. The lambda returns contId as
    // it is at each call, so clearing contId later reaches the commands.
    AttachmentCommands commands{book.db, [this] { return contId; }, grid, &window};
    int changes = 0;

    AttachmentGuiFixture()
    {
        appState() = AppState();
        // The 7 is the timeout the tests expect on timed prompts.
        appState().settings.dlgCloseTime = 7;
        AttachmentCommands::setStorageMode(kDefaultAttachmentMode);
        AttachmentCommands::setStorageMode(defaultAttachmentMode(true), true);
        grid->gridModel()->setTableName(QStringLiteral("Attachment"));
        GridColumn title;
        title.field = QStringLiteral("AttTitle");
        title.caption = QStringLiteral("标题");
        GridColumn name;
        name.field = QStringLiteral("AttName");
        name.caption = QStringLiteral("文件名");
        grid->setColumns({title, name});
        reload();
        QObject::connect(&commands, &AttachmentCommands::listChanged, [this] {
            ++changes;
            reload();
        });
    }
    void reload()
    {
        grid->gridModel()->open(book.db,
            ListQuery{QStringLiteral("SELECT ID, AttTitle, AttName FROM Attachment "
                                     "WHERE ContID = ? ORDER BY ID"),
                {contId}});
    }
    QString chosen(const QString &name, const QByteArray &bytes = "content")
    {
        const QString path = book.filePath(QStringLiteral("chosen/") + name);
        writeFile(path, bytes);
        return path;
    }
    QString attachDir() const { return book.dir() + QStringLiteral("/attachment/"); }
    int rows() { return book.db.scalar(QStringLiteral("SELECT count(*) FROM Attachment")).toInt(); }
    // Null content binds NULL to AttAttach. The default title deal and extension .doc are what
    // other tests compare against. Returns the new row's id after the grid has been reloaded.
    qint64 addRow(int mode, const QString &attName, const QByteArray &content = QByteArray(),
        const QString &title = QStringLiteral("deal"), const QString &ext = QStringLiteral(".doc"))
    {
        book.db.exec(QStringLiteral("INSERT INTO Attachment(ContID, AttTitle, AttExName, AttName, AttMode, AttAttach) "
                                    "VALUES(?, ?, ?, ?, ?, ?)"),
            {contId, title, ext, attName, mode, content.isNull() ? QVariant() : QVariant(content)});
        reload();
        return book.db.lastInsertRowId();
    }
};
