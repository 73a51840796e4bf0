/*
 * Drives AttachmentCommands through add, open, save-as, remove and edit against a real book
 * database and real files. ScriptedPrompts answers and records file choices, questions and
 * messages. The mode and attachment dialogs block in exec(), so they are answered by callbacks
 * armed with whenModal before the command is called. Mode numbers follow the radio order of the
 * mode dialog: 0 uses the original file, 1 copies it, 2 moves it and 3 stores its bytes in the
 * row. Checks read the Attachment table, the files on disk, the grid, the change counter, and each
 * recorded prompt's text, caption, icon and timeout.
 */
#include "AttachmentGuiFixture.h"

#include "app/AppEnv.h"
#include "attachments/AttachmentDialog.h"
#include "attachments/AttachmentModeDialog.h"
#include "app/ObjectNames.h"
#include "support/ItemClicks.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {
// A desktop that cannot open anything.
class NoOpenerPrompts : public ScriptedPrompts {
public:
    // Records the url and then reports failure, so open goes on to its no-program message.
    bool openUrl(const QUrl &url) override
    {
        openedUrls.append(url);
        return false;
    }
};

// Index of the checked radio in the mode group's child order, or -1 when none is checked.
int checkedMode(QDialog *dlg)
{
    const auto radios = static_cast<AttachmentModeDialog *>(dlg)->modeGroup()->findChildren<QRadioButton *>();
    for (int i = 0; i < radios.size(); ++i)
        if (radios.at(i)->isChecked())
            return i;
    return -1;
}

// Answers the mode dialog: picks mode (or keeps the selection when -1),
// optionally ticks "下次不再提示", and presses 确定 or 取消; records the
// mode that was selected when it came up.
void answerModeDialog(int mode, bool notAsk, bool ok, int *shownMode = nullptr)
{
    whenModal(ObjectNames::TFSelAttMode, [=](QDialog *d) {
        auto *dlg = static_cast<AttachmentModeDialog *>(d);
        // Read before any click, so it holds the mode the dialog came up with.
        if (shownMode)
            *shownMode = checkedMode(d);
        if (mode >= 0)
            dlg->modeGroup()->findChildren<QRadioButton *>().at(mode)->click();
        if (notAsk)
            dlg->notAskBox()->click();
        (ok ? dlg->okButton() : dlg->cancelButton())->click();
    });
}

// A null title keeps the title the dialog suggests; the remark is always overwritten, with an
// empty one by default.
void answerAttachmentDialog(bool ok, const QString &title = QString(), const QString &remark = QString())
{
    whenModal(ObjectNames::TFAttachment, [=](QDialog *d) {
        auto *dlg = static_cast<AttachmentDialog *>(d);
        if (!title.isNull())
            dlg->titleEdit()->setText(title);
        dlg->remarkEdit()->setPlainText(remark);
        (ok ? dlg->okButton() : dlg->cancelButton())->click();
    });
}
} // namespace

class TestAttachmentCommands : public QObject {
    Q_OBJECT
private slots:
    void firstAddAsksWithCopySelected_data();
    void firstAddAsksWithCopySelected();
    void notAskThenCancelKeepsTheMode();
    void addRefusals();
    void addFailureIsReportedWithoutRow();
    void openEachMode();
    void openRefusals_data();
    void openRefusals();
    void openWithoutProgram();
    void saveAs_data();
    void saveAs();
    void removeAsksFirst();
    void editChangesTheList();
    void actionsAndDoubleClick();
};

void TestAttachmentCommands::firstAddAsksWithCopySelected_data()
{
    QTest::addColumn<int>("pick"); // -1: keep the selection
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("mode");
    // Row one: 取消 discards the picked radio 2, yet the file is still added in the preselected copy
    // mode 1.
    QTest::newRow("取消 still adds, in mode 1") << 2 << false << 1;
    QTest::newRow("确定 as shown") << -1 << true << 1;
    QTest::newRow("确定 with mode 0") << 0 << true << 0;
    QTest::newRow("确定 with mode 2") << 2 << true << 2;
    QTest::newRow("确定 with mode 3") << 3 << true << 3;
}

void TestAttachmentCommands::firstAddAsksWithCopySelected()
{
    QFETCH(int, pick);
    QFETCH(bool, ok);
    QFETCH(int, mode);
    AttachmentGuiFixture f;
    const QString path = f.chosen(u"deal.final.doc"_s, "document");
    f.prompts.answer(path);
    int shown = -2;
    answerModeDialog(pick, false, ok, &shown);
    answerAttachmentDialog(true, u"我的合同"_s, u"第一份"_s);
    // Blocks until done. The queued path answers the file choice, then the armed callbacks answer
    // the mode dialog and then the attachment dialog.
    f.commands.add();
    QCOMPARE(shown, 1);
    QVERIFY(f.prompts.texts().filter(u"附件"_s).isEmpty());
    QCOMPARE(f.changes, 1);
    QCOMPARE(f.grid->gridModel()->rowCount(), 1);
    // Expected AttName: mode 0 keeps the full chosen path and mode 3 an empty name. Modes 1 and 2
    // keep deal.doc, the part before the first dot joined to the last extension.
    QCOMPARE(f.book.db
                 .scalar(u"SELECT ifnull(AttMode, 3) || '|' || AttTitle || '|' || AttRemark || '|' || AttName "
                         "FROM Attachment"_s)
                 .toString(),
        u"%1|我的合同|第一份|%2"_s.arg(mode).arg(mode == 0 ? path
                : mode == 3                                ? QString()
                                                           : u"deal.doc"_s));
    // Only moving, mode 2, takes the chosen file away.
    QCOMPARE(QFile::exists(path), mode != 2);
    // The answered mode becomes the storage mode for later adds.
    QCOMPARE(int(AttachmentCommands::storageMode()), mode);
    QVERIFY(appState().askAttachMode);
}

void TestAttachmentCommands::notAskThenCancelKeepsTheMode()
{
    AttachmentGuiFixture f;
    f.prompts.answer(f.chosen(u"a.doc"_s));
    // Picks 3, ticks 下次不再提示, then cancels. The tick sticks and the pick does not, so both adds
    // below are in mode 1.
    answerModeDialog(3, true, false);
    answerAttachmentDialog(true);
    f.commands.add();
    QVERIFY(!appState().askAttachMode);

    // No mode dialog any more: the next dialog to come is the attachment dialog.
    f.prompts.answer(f.chosen(u"b.doc"_s));
    bool modeAsked = false;
    // A guard: had the mode dialog come up, it would be flagged and rejected instead of blocking.
    whenModal(ObjectNames::TFSelAttMode, [&](QDialog *d) {
        modeAsked = true;
        d->reject();
    });
    answerAttachmentDialog(true);
    f.commands.add();
    QVERIFY(!modeAsked);
    QCOMPARE(f.book.db.scalar(u"SELECT group_concat(AttMode || AttName, ',') FROM Attachment"_s).toString(),
        u"1a.doc,1b.doc"_s);
}

void TestAttachmentCommands::addRefusals()
{
    AttachmentGuiFixture f;
    // Cancelled file choice: nothing asked, nothing reloaded.
    f.prompts.cancel();
    f.commands.add();
    QCOMPARE(f.changes, 0);

    // Cancelled attachment dialog: no row, the list is reloaded.
    appState().askAttachMode = false;
    f.prompts.answer(f.chosen(u"a.doc"_s));
    answerAttachmentDialog(false);
    f.commands.add();
    QCOMPARE(f.rows(), 0);
    QCOMPARE(f.changes, 1);
    // The attachment folder is not even created for a cancelled add.
    QVERIFY(!QFileInfo::exists(f.attachDir()));

    // No contract.
    f.prompts.clear();
    // The commands read contId through the fixture's lambda, so this leaves them without a
    // contract.
    f.contId.clear();
    f.commands.add();
    QCOMPARE(f.prompts.texts(), QStringList{u"当前记录没有编号，不能添加联系记录"_s});
    QCOMPARE(f.prompts.last()->caption, u"提示"_s);
    QCOMPARE(f.prompts.last()->icon, PromptIcon::Information);
    // The timeout comes from dlgCloseTime, set in the fixture.
    QCOMPARE(f.prompts.last()->timedSeconds, 7);
    QCOMPARE(f.prompts.pendingAnswers(), 0);
}

void TestAttachmentCommands::addFailureIsReportedWithoutRow()
{
    AttachmentGuiFixture f;
    appState().askAttachMode = false;
    // A plain file at the folder's path makes the copy into it fail.
    writeFile(f.book.dir() + u"/attachment"_s, "a file where the folder should be");
    const QString path = f.chosen(u"a.doc"_s);
    f.prompts.answer(path);
    answerAttachmentDialog(true);
    f.commands.add();
    QCOMPARE(f.rows(), 0);
    QCOMPARE(f.prompts.shown.size(), 2); // the file choice, then the error
    QVERIFY2(
        f.prompts.lastText().startsWith(u"附件没有添加，文件“%1”不能复制到附件文件夹“%2”："_s.arg(path, f.attachDir())),
        qPrintable(f.prompts.lastText()));
    QCOMPARE(f.prompts.last()->icon, PromptIcon::Error);
}

void TestAttachmentCommands::openEachMode()
{
    AttachmentGuiFixture f;
    writeFile(f.attachDir() + u"deal.doc"_s, "copy");
    const QString elsewhere = f.chosen(u"kept.doc"_s);
    // Rows in ID order: 0 is a copy named in the attachment folder, 1 an original by full path, 2
    // bytes in the row, and 3 the old-book row.
    f.addRow(1, u"deal.doc"_s);
    f.addRow(0, elsewhere);
    f.addRow(3, QString(), "stored bytes", u"合同"_s, u".pdf"_s);
    // A row of an old book: no mode, the bytes in the row.
    const qint64 old = f.addRow(3, QString(), "old book", u"old"_s, u".txt"_s);
    // A NULL mode is expected to be handled like mode 3.
    f.book.db.exec(u"UPDATE Attachment SET AttMode = NULL WHERE ID = ?"_s, {old});
    QStringList opened;
    for (int row = 0; row < 4; ++row) {
        f.grid->setCurrentRow(row);
        f.commands.open();
    }
    f.grid->setCurrentRow(2);
    f.commands.open(); // a second copy, never the same file
    QVERIFY2(f.prompts.shown.isEmpty(), qPrintable(f.prompts.texts().join(u'\n')));
    QCOMPARE(f.prompts.openedUrls.size(), 5);
    QCOMPARE(f.prompts.openedUrls.at(0).toLocalFile(), f.attachDir() + u"deal.doc"_s);
    QCOMPARE(f.prompts.openedUrls.at(1).toLocalFile(), elsewhere);
    const QString pdf = f.prompts.openedUrls.at(2).toLocalFile();
    const QString again = f.prompts.openedUrls.at(4).toLocalFile();
    // Stored bytes are written to a new file under the temp folder, named from the prefix and the
    // title, with the row's extension.
    for (const QString &copy : {pdf, again}) {
        QVERIFY2(QFileInfo(copy).fileName().startsWith(u"vesk_合同"_s), qPrintable(copy));
        QVERIFY(copy.endsWith(u".pdf"_s));
        QVERIFY(copy.startsWith(AppEnv::tempDir()));
        QCOMPARE(readFile(copy), QByteArray("stored bytes"));
    }
    QVERIFY(pdf != again);
    QCOMPARE(readFile(f.prompts.openedUrls.at(3).toLocalFile()), QByteArray("old book"));
    // Each extracted copy is listed in the order it was opened; the in-place opens of rows 0 and 1
    // are not listed.
    QCOMPARE(f.commands.extractedCopies(), (QStringList{pdf, f.prompts.openedUrls.at(3).toLocalFile(), again}));
}

void TestAttachmentCommands::openRefusals_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("attName");
    QTest::addColumn<QString>("openText");
    QTest::addColumn<QString>("saveText");
    // Each row gives the error that open shows and then the one save-as shows for the same broken
    // attachment.
    QTest::newRow("copy deleted") << 1 << u"deal.doc"_s << u"打开失败，文件不存在。"_s << u"保存失败，原文件不存在。"_s;
    QTest::newRow("moved file gone") << 2 << u"deal.doc"_s << u"打开失败，文件不存在。"_s
                                     << u"保存失败，原文件不存在。"_s;
    QTest::newRow("empty name") << 1 << QString() << u"打开失败，当前文件名为空。"_s << u"保存失败，当前文件名为空。"_s;
    // A path in another system's form counts as missing, the same as a deleted file.
    QTest::newRow("windows path") << 0 << u"D:\\合同\\a.doc"_s << u"打开失败，文件不存在。"_s
                                  << u"保存失败，原文件不存在。"_s;
}

void TestAttachmentCommands::openRefusals()
{
    QFETCH(int, mode);
    QFETCH(QString, attName);
    QFETCH(QString, openText);
    QFETCH(QString, saveText);
    AttachmentGuiFixture f;
    f.addRow(mode, attName);
    f.commands.open();
    f.prompts.answer(f.book.filePath(u"out.doc"_s));
    f.commands.saveAs();
    // The middle entry is the save dialog's filter, built from the row's .doc extension. Save-as
    // asks for a target before it reports the source missing.
    QCOMPARE(f.prompts.texts(), (QStringList{openText, u"*.doc|*.doc|*.*|*.*"_s, saveText}));
    for (const int i : {0, 2}) {
        QCOMPARE(f.prompts.shown.at(i).caption, QString());
        QCOMPARE(f.prompts.shown.at(i).icon, PromptIcon::Error);
        QCOMPARE(f.prompts.shown.at(i).timedSeconds, 7);
    }
    QVERIFY(f.prompts.openedUrls.isEmpty());
    // Refused before anything is written to the chosen target.
    QVERIFY(!QFileInfo::exists(f.book.filePath(u"out.doc"_s)));

    // Two rows selected: neither command goes on.
    f.prompts.clear();
    // A second row, so selectAll selects two.
    f.addRow(3, QString(), "x");
    f.grid->selectAll();
    f.commands.open();
    f.commands.saveAs();
    QCOMPARE(f.prompts.texts(), (QStringList{u"请选择单个附件进行操作"_s, u"请选择单个附件进行操作"_s}));
    QCOMPARE(f.prompts.last()->caption, QString());
    QCOMPARE(f.prompts.last()->icon, PromptIcon::Information);
    QVERIFY(f.prompts.openedUrls.isEmpty());
}

void TestAttachmentCommands::openWithoutProgram()
{
    AttachmentGuiFixture f;
    NoOpenerPrompts prompts; // installed over the fixture's
    writeFile(f.attachDir() + u"deal.xyz"_s, "x");
    f.addRow(1, u"deal.xyz"_s);
    f.commands.open();
    QCOMPARE(
        prompts.texts(), QStringList{u"打开失败，没有能打开文件“%1”的程序。"_s.arg(f.attachDir() + u"deal.xyz"_s)});
    QCOMPARE(prompts.last()->icon, PromptIcon::Error);
}

void TestAttachmentCommands::saveAs_data()
{
    QTest::addColumn<int>("mode");
    for (const int mode : {0, 1, 2, 3})
        QTest::addRow("mode %d", mode) << mode;
}

void TestAttachmentCommands::saveAs()
{
    QFETCH(int, mode);
    AttachmentGuiFixture f;
    QString attName;
    // Mode 0 points at a file elsewhere by full path, and modes 1 and 2 at a file in the
    // attachment folder by name. Mode 3 has no name, but bytes in the row.
    if (mode == 0)
        attName = f.chosen(u"deal.doc"_s, "document");
    else if (mode != 3)
        writeFile(f.attachDir() + (attName = u"deal.doc"_s), "document");
    f.addRow(mode, attName, mode == 3 ? QByteArray("document") : QByteArray());
    f.book.db.exec(u"UPDATE Attachment SET AttTitle = '新标题'"_s); // the suggested name follows the title

    // A name typed without an extension gets the attachment's.
    const QString typed = f.book.filePath(u"out/副本"_s);
    QDir().mkpath(f.book.filePath(u"out"_s));
    f.prompts.answer(typed);
    f.commands.saveAs();
    QCOMPARE(f.prompts.shown.at(0).kind, u"saveFile"_s);
    QCOMPARE(f.prompts.shown.at(0).caption, u"另存为"_s);
    // The question about an existing file is ours alone.
    QCOMPARE(f.prompts.lastOverwriteCheck, OverwriteCheck::ByCaller);
    // The typed name had no extension, so the row's .doc is appended and nothing is written under
    // the bare name.
    QCOMPARE(readFile(typed + u".doc"_s), QByteArray("document"));
    QVERIFY(!QFileInfo::exists(typed));

    // An existing target: No leaves it, Yes replaces it.
    f.prompts.clear();
    writeFile(typed + u".doc"_s, "older");
    // The first answer is the target path; the second is the No to the overwrite question.
    f.prompts.answer(typed + u".doc"_s).answer(false);
    f.commands.saveAs();
    QCOMPARE(f.prompts.texts(), (QStringList{u"*.doc|*.doc|*.*|*.*"_s, u"原文件已经存在，是否要覆盖原文件？"_s}));
    QCOMPARE(f.prompts.last()->icon, PromptIcon::Question);
    QCOMPARE(f.prompts.last()->caption, QString());
    QCOMPARE(readFile(typed + u".doc"_s), QByteArray("older"));
    f.prompts.answer(typed + u".doc"_s).answer(true);
    f.commands.saveAs();
    QCOMPARE(readFile(typed + u".doc"_s), QByteArray("document"));
    // Replacing leaves just the one file in the folder, hidden files included.
    QCOMPARE(QDir(f.book.filePath(u"out"_s)).entryList(QDir::Files | QDir::Hidden), QStringList{u"副本.doc"_s});

    // A target that cannot be written is reported.
    f.prompts.clear();
    // Missing parent folders are not created, so writing fails with the path in the message.
    const QString bad = f.book.filePath(u"no/such/dir/x.doc"_s);
    f.prompts.answer(bad);
    f.commands.saveAs();
    QVERIFY2(
        f.prompts.lastText().startsWith(u"保存失败，文件“%1”不能写入："_s.arg(bad)), qPrintable(f.prompts.lastText()));
}

void TestAttachmentCommands::removeAsksFirst()
{
    AttachmentGuiFixture f;
    writeFile(f.attachDir() + u"a.doc"_s, "a");
    f.addRow(1, u"a.doc"_s);
    f.addRow(2, u"b.doc"_s);
    f.addRow(3, QString(), "c");
    f.grid->selectAll();
    // No to the confirmation, so all three rows stay.
    f.prompts.answer(false);
    f.commands.remove();
    QCOMPARE(f.rows(), 3);
    QCOMPARE(f.prompts.texts(), QStringList{u"此操作不可恢复,是否要继续?"_s});
    QCOMPARE(f.prompts.last()->caption, QString());
    QCOMPARE(f.prompts.last()->icon, PromptIcon::Question);

    // Rows 0 and 2, the mode 1 and mode 3 rows, are selected.
    f.grid->clearSelection();
    for (const int row : {0, 2})
        f.grid->selectionModel()->select(
            f.grid->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    f.prompts.answer(true);
    const int before = f.changes;
    f.commands.remove();
    // One removal of two rows emits listChanged once.
    QCOMPARE(f.changes, before + 1);
    QCOMPARE(f.book.db.scalar(u"SELECT group_concat(AttMode) FROM Attachment"_s).toString(), u"2"_s);
    QCOMPARE(f.grid->gridModel()->rowCount(), 1);
    QCOMPARE(readFile(f.attachDir() + u"a.doc"_s), QByteArray("a")); // files stay
}

void TestAttachmentCommands::editChangesTheList()
{
    AttachmentGuiFixture f;
    f.addRow(1, u"a.doc"_s);
    f.addRow(1, u"b.doc"_s);
    // Row 1 is b.doc, which the dialog shows in its path field.
    f.grid->setCurrentRow(1);
    whenModal(ObjectNames::TFAttachment, [](QDialog *d) {
        auto *dlg = static_cast<AttachmentDialog *>(d);
        QCOMPARE(dlg->pathEdit()->text(), u"b.doc"_s);
        dlg->titleEdit()->setText(u"改过的"_s);
        dlg->okButton()->click();
    });
    f.commands.edit();
    QCOMPARE(f.changes, 1);
    QCOMPARE(f.grid->gridModel()->index(1, 0).data().toString(), u"改过的"_s);

    // 取消 changes nothing.
    whenModal(ObjectNames::TFAttachment, [](QDialog *d) {
        static_cast<AttachmentDialog *>(d)->titleEdit()->setText(u"不要"_s);
        d->reject();
    });
    f.commands.edit();
    // A rejected edit emits no listChanged and writes nothing.
    QCOMPARE(f.changes, 1);
    // Titles in ID order: the untouched default, then the edited one.
    QCOMPARE(f.book.db.scalar(u"SELECT group_concat(AttTitle) FROM Attachment"_s).toString(), u"deal,改过的"_s);
}

void TestAttachmentCommands::actionsAndDoubleClick()
{
    AttachmentGuiFixture f;
    f.addRow(1, u"a.doc"_s);
    QAction add, remove, open, saveAs;
    // Wires the four actions to the commands; each trigger below reaches the prompt of its
    // command.
    f.commands.connectActions(&add, &remove, &open, &saveAs);
    f.commands.editOnDoubleClick();
    f.window.resize(400, 300);
    f.grid->resize(400, 300);
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));

    f.prompts.cancel();
    add.trigger();
    QCOMPARE(f.prompts.shown.at(0).kind, u"openFile"_s);
    open.trigger();
    f.prompts.cancel();
    saveAs.trigger();
    f.prompts.answer(false);
    remove.trigger();
    // Add's file choice records an empty text, open fails on the missing a.doc, save-as records
    // its filter, and remove asks before deleting.
    QCOMPARE(f.prompts.texts(),
        (QStringList{
            QString(), u"打开失败，文件不存在。"_s, u"*.doc|*.doc|*.*|*.*"_s, u"此操作不可恢复,是否要继续?"_s}));

    bool edited = false;
    whenModal(ObjectNames::TFAttachment, [&](QDialog *d) {
        edited = true;
        d->reject();
    });
    // A double-click on a cell opens the edit dialog, as set up by editOnDoubleClick.
    doubleClickCell(f.grid, f.grid->model()->index(0, 0));
    QVERIFY(edited);
}

QTEST_MAIN(TestAttachmentCommands)
#include "tst_attachmentcommands.moc"
