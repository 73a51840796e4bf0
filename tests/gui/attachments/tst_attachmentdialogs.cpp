/*
 * Checks the two attachment dialogs on their own. For AttachmentModeDialog it covers the texts,
 * the preselection, answers by button and key, the not-ask box and the help window. For
 * AttachmentDialog it covers the adding role, built from a file path, and the editing role, built
 * from a book and a row id. The editing role saves on 确认 and stays open when the save fails. init
 * resets appState before each test because the mode dialog reads and writes askAttachMode. Modal
 * runs go through whenModal and the static ask; dialogs that are not modal are clicked directly.
 */
#include "AttachmentGuiFixture.h"

#include "attachments/AttachmentDialog.h"
#include "attachments/AttachmentModeDialog.h"
#include "app/ObjectNames.h"
#include "help/HelpWindow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>

using namespace Qt::StringLiterals;

class TestAttachmentDialogs : public QObject {
    Q_OBJECT
private slots:
    void init() { appState() = AppState(); }
    void modeDialogLayout();
    void modeDialogAnswers_data();
    void modeDialogAnswers();
    void notAskCountsAtOnce_data();
    void notAskCountsAtOnce();
    void modeDialogHelp();
    void addingRole_data();
    void addingRole();
    void editingRoleSaves();
    void editingRoleFailureStaysOpen();
};

void TestAttachmentDialogs::modeDialogLayout()
{
    // Built with Move, so the third radio, index 2, comes up checked.
    AttachmentModeDialog dlg(AttachmentMode::Move);
    QCOMPARE(dlg.objectName(), ObjectNames::TFSelAttMode);
    QCOMPARE(dlg.windowTitle(), u"设置保存方式"_s);
    auto *group = dlg.findChild<QGroupBox *>(ObjectNames::rg1);
    QVERIFY(group);
    const auto radios = group->findChildren<QRadioButton *>();
    QStringList texts;
    for (auto *r : radios)
        texts << r->text();
    QCOMPARE(texts,
        (QStringList{u"不复制原文件，直接使用原文件"_s, u"将复制原文件到系统文件夹下，并使用新文件 [默认]"_s,
            u"将原文件移动到系统文件夹下，并使用新文件 [不推荐]"_s, u"将原文件添加到系统数据库中 [不推荐]"_s}));
    QVERIFY(radios.at(2)->isChecked());
    auto *notAsk = dlg.findChild<QCheckBox *>(ObjectNames::chkNotAsk);
    QVERIFY(notAsk);
    QCOMPARE(notAsk->text(), u"下次不再提示"_s);
    QVERIFY(!notAsk->isChecked());
    QCOMPARE(dlg.okButton()->text(), u"确定"_s);
    QVERIFY(dlg.okButton()->isDefault());
    QCOMPARE(dlg.cancelButton()->text(), u"取消"_s);
    QCOMPARE(dlg.helpButton()->text(), u"帮助"_s);

    // With asking already off, the box comes up ticked.
    appState().askAttachMode = false;
    AttachmentModeDialog off(AttachmentMode::Copy);
    QVERIFY(off.notAskBox()->isChecked());
}

void TestAttachmentDialogs::modeDialogAnswers_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("answered");
    QTest::newRow("确定") << u"ok"_s << true;
    // Enter acts as 确定 because 确定 is the default button; Escape acts as 取消.
    QTest::newRow("Enter") << u"enter"_s << true;
    QTest::newRow("取消") << u"cancel"_s << false;
    QTest::newRow("Escape") << u"escape"_s << false;
}

void TestAttachmentDialogs::modeDialogAnswers()
{
    QFETCH(QString, how);
    QFETCH(bool, answered);
    whenModal(ObjectNames::TFSelAttMode, [how](QDialog *d) {
        auto *dlg = static_cast<AttachmentModeDialog *>(d);
        dlg->modeGroup()->findChildren<QRadioButton *>().at(3)->click();
        if (how == u"ok"_s)
            dlg->okButton()->click();
        else if (how == u"cancel"_s)
            dlg->cancelButton()->click();
        else
            QTest::keyClick(dlg, how == u"enter"_s ? Qt::Key_Return : Qt::Key_Escape);
    });
    // ask returns the picked mode on 确定 and no value on 取消.
    const auto mode = AttachmentModeDialog::ask(AttachmentMode::Copy, nullptr);
    QCOMPARE(mode.has_value(), answered);
    if (answered)
        QCOMPARE(*mode, AttachmentMode::InBook);
}

void TestAttachmentDialogs::notAskCountsAtOnce_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("then 确定") << true;
    QTest::newRow("then 取消") << false;
}

// Each click on the box writes askAttachMode at once, and the last state stays whichever button
// closes the dialog.
void TestAttachmentDialogs::notAskCountsAtOnce()
{
    QFETCH(bool, ok);
    AttachmentModeDialog dlg(AttachmentMode::Copy);
    dlg.notAskBox()->click();
    QVERIFY(!appState().askAttachMode);
    dlg.notAskBox()->click();
    QVERIFY(appState().askAttachMode);
    dlg.notAskBox()->click();
    (ok ? dlg.okButton() : dlg.cancelButton())->click();
    QVERIFY(!appState().askAttachMode);
}

void TestAttachmentDialogs::modeDialogHelp()
{
    ScriptedPrompts prompts;
    QPointer<HelpWindow> help;
    bool underDialog = false;
    whenModal(ObjectNames::TFSelAttMode, [&help, &underDialog](QDialog *d) {
        auto *dlg = static_cast<AttachmentModeDialog *>(d);
        dlg->helpButton()->click();
        // Taken while the mode dialog is still up, to check that the help window is parented to
        // the dialog.
        help = HelpWindow::openWindow();
        underDialog = help && help->parentWidget() == dlg;
        dlg->okButton()->click();
    });
    QVERIFY(AttachmentModeDialog::ask(AttachmentMode::Copy, nullptr).has_value());
    QVERIFY(prompts.texts().isEmpty());
    QVERIFY(help);
    // Opened under the modal dialog, so that the dialog does not block it,
    // and still open after the dialog has gone.
    QVERIFY(underDialog);
    // A second call returns the same window rather than a new one.
    QCOMPARE(HelpWindow::openWindow(), help.data());
    QVERIFY(help->isVisible());
    QCOMPARE(help->windowTitle(), u"help"_s);
    QCOMPARE(help->currentTopic(), u"AttachAdd"_s);
    // The page names the modes as the dialog shows them.
    const QString page = help->browser()->toPlainText();
    for (const QString &mode : attachmentModeTexts())
        QVERIFY2(page.contains(mode), qPrintable(mode));
    help->close();
    // The window is expected to be deleted once closed, which the QPointer shows by going null.
    QTRY_VERIFY(!help);
}

void TestAttachmentDialogs::addingRole_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("sizeText");
    // Title runs to the first dot and type from the last dot. Sizes round to the nearest KB: 1536
    // bytes give 2 KB, and 1048676 bytes, about 1024.1 KB, give 1,024 KB with a thousands
    // separator.
    QTest::newRow("two dots") << u"deal.final.doc"_s << qsizetype(1536) << u"deal"_s << u".doc"_s << u"2 KB"_s;
    QTest::newRow("no dot") << u"readme"_s << qsizetype(0) << u"readme"_s << QString() << u"0 KB"_s;
    QTest::newRow("thousands") << u"合同.pdf"_s << qsizetype(1024 * 1024 + 100) << u"合同"_s << u".pdf"_s
                               << u"1,024 KB"_s;
}

void TestAttachmentDialogs::addingRole()
{
    QFETCH(QString, fileName);
    QFETCH(qsizetype, size);
    QFETCH(QString, title);
    QFETCH(QString, type);
    QFETCH(QString, sizeText);
    QTemporaryDir tmp;
    const QString path = tmp.filePath(fileName);
    writeFile(path, QByteArray(size, 'x'));
    AttachmentDialog dlg(path);
    QCOMPARE(dlg.objectName(), ObjectNames::TFAttachment);
    QCOMPARE(dlg.windowTitle(), u"附件"_s);
    const auto edit = [&](const QString &name) { return dlg.findChild<QLineEdit *>(name); };
    QCOMPARE(edit(ObjectNames::edtPath)->text(), path);
    QCOMPARE(edit(ObjectNames::edtTitle)->text(), title);
    QCOMPARE(edit(ObjectNames::edtExName)->text(), type);
    QCOMPARE(edit(ObjectNames::edtFileSize)->text(), sizeText);
    // Only title and remark can be edited.
    for (const QString &name : {ObjectNames::edtPath, ObjectNames::edtExName, ObjectNames::edtFileSize})
        QVERIFY(edit(name)->isReadOnly());
    QVERIFY(!edit(ObjectNames::edtTitle)->isReadOnly());
    QVERIFY(dlg.findChild<QPlainTextEdit *>(ObjectNames::mmoRemark));
    QCOMPARE(dlg.okButton()->text(), u"确认"_s);
    QVERIFY(dlg.okButton()->isDefault());
    QCOMPARE(dlg.cancelButton()->text(), u"取消"_s);
    // Every input has its label.
    QStringList labels;
    // Every label has a buddy, and the labels come in the order of their fields.
    for (auto *label : dlg.findChildren<QLabel *>()) {
        QVERIFY(label->buddy());
        labels << label->text();
    }
    QCOMPARE(labels, (QStringList{u"路径"_s, u"类型"_s, u"大小"_s, u"标题"_s, u"备注"_s}));

    // 确认 writes nothing by itself.
    edit(ObjectNames::edtTitle)->setText(u"新标题"_s);
    dlg.remarkEdit()->setPlainText(u"备注"_s);
    // In the adding role the answers are only handed back through title() and remark().
    dlg.okButton()->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.title(), u"新标题"_s);
    QCOMPARE(dlg.remark(), u"备注"_s);
}

void TestAttachmentDialogs::editingRoleSaves()
{
    AttachmentGuiFixture f;
    const qint64 copy = f.addRow(1, u"deal1.doc"_s);
    // The size text is set by hand, and the dialog shows it as stored.
    f.book.db.exec(u"UPDATE Attachment SET AttRemark = 'r', AttFileSize = '1,024 KB' WHERE ID = ?"_s, {copy});
    const qint64 stored = f.addRow(3, u"ignored"_s, "bytes");
    {
        AttachmentDialog dlg(f.book.db, copy);
        QCOMPARE(dlg.pathEdit()->text(), u"deal1.doc"_s);
        QCOMPARE(dlg.titleEdit()->text(), u"deal"_s);
        QCOMPARE(dlg.typeEdit()->text(), u".doc"_s);
        QCOMPARE(dlg.sizeEdit()->text(), u"1,024 KB"_s);
        QCOMPARE(dlg.remarkEdit()->toPlainText(), u"r"_s);
        // Apostrophes check that quoted text reaches the database unchanged.
        dlg.titleEdit()->setText(u"O'Brien 合同"_s);
        dlg.remarkEdit()->setPlainText(u"it's new"_s);
        dlg.okButton()->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }
    QCOMPARE(
        f.book.db
            .scalar(u"SELECT AttTitle || '|' || AttRemark || '|' || AttName FROM Attachment WHERE ID = ?"_s, {copy})
            .toString(),
        u"O'Brien 合同|it's new|deal1.doc"_s);
    AttachmentDialog inBook(f.book.db, stored);
    // A row stored in the book shows no path, whatever AttName holds.
    QCOMPARE(inBook.pathEdit()->text(), QString());
    inBook.titleEdit()->setText(u"changed"_s);
    inBook.cancelButton()->click();
    QCOMPARE(f.book.db.scalar(u"SELECT AttTitle FROM Attachment WHERE ID = ?"_s, {stored}).toString(), u"deal"_s);
    // Neither the save nor the cancel showed any prompt.
    QVERIFY(f.prompts.shown.isEmpty());
}

void TestAttachmentDialogs::editingRoleFailureStaysOpen()
{
    AttachmentGuiFixture f;
    const qint64 id = f.addRow(1, u"deal.doc"_s);
    // The trigger aborts every update with the message read only, which reappears in the error
    // text.
    f.book.db.exec(u"CREATE TRIGGER ro BEFORE UPDATE ON Attachment BEGIN SELECT RAISE(ABORT, 'read only'); END"_s);
    AttachmentDialog dlg(f.book.db, id);
    dlg.show();
    dlg.titleEdit()->setText(u"typed"_s);
    dlg.okButton()->click();
    QCOMPARE(f.prompts.texts(), QStringList{u"附件没有保存：read only"_s});
    QCOMPARE(f.prompts.last()->icon, PromptIcon::Error);
    // After the failed save the dialog stays open with the typed title.
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.titleEdit()->text(), u"typed"_s);
}

QTEST_MAIN(TestAttachmentDialogs)
#include "tst_attachmentdialogs.moc"
