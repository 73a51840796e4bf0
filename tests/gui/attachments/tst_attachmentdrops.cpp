// Files dropped from a file manager on an attachment list are added as
// "添加" adds a chosen file: one storage-mode question for the whole drop,
// the same refusals and messages.

#include "AttachmentGuiFixture.h"

#include "app/ObjectNames.h"
#include "attachments/AttachmentDialog.h"
#include "attachments/AttachmentModeDialog.h"
#include "support/FileDrops.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace {
// The mode dialog: picks the mode and presses 确定.
void answerMode(int mode)
{
    whenModal(ObjectNames::TFSelAttMode, [mode](QDialog *d) {
        auto *dlg = static_cast<AttachmentModeDialog *>(d);
        dlg->modeGroup()->findChildren<QRadioButton *>().at(mode)->click();
        dlg->okButton()->click();
    });
}

// The fixture's list taking drops while its 添加 is enabled.
struct DropFixture : AttachmentGuiFixture {
    QAction addAction{u"添加"_s};
    int before = 0;
    bool beforeAnswer = true;
    ShowCount modeShown{ObjectNames::TFSelAttMode};
    ShowCount dialogShown{ObjectNames::TFAttachment};

    DropFixture()
    {
        commands.acceptDroppedFiles(&addAction, [this] {
            ++before;
            return beforeAnswer;
        });
    }
    QWidget *target() const { return grid->viewport(); }
    QString rowsText()
    {
        return book.db
            .scalar(
                u"SELECT group_concat(AttTitle || '|' || ifnull(AttRemark, '') || '|' || AttMode || '|' || AttName, "
                "',') FROM (SELECT * FROM Attachment ORDER BY ID)"_s)
            .toString();
    }
};
} // namespace

class TestAttachmentDrops : public QObject {
    Q_OBJECT
private slots:
    void severalFilesOneQuestion();
    void failedFileSaidOthersAdded();
    void oneFileThroughTheDialog_data();
    void oneFileThroughTheDialog();
    void refusedWithoutDropCursor_data();
    void refusedWithoutDropCursor();
    void refusedAsAddRefuses();
};

void TestAttachmentDrops::severalFilesOneQuestion()
{
    DropFixture f;
    const QString a = f.chosen(u"报价单.final.xls"_s, "a");
    const QString b = f.chosen(u"图纸.dwg"_s, "b");
    const QString c = f.chosen(u"readme"_s, "c");
    answerMode(0);
    const DropOutcome drop = dropFiles(f.target(), {a, b, c});
    QVERIFY(drop.taken());
    QTRY_COMPARE(f.changes, 1);
    QCOMPARE(f.modeShown.count, 1);
    QCOMPARE(f.dialogShown.count, 0);
    QCOMPARE(f.before, 1);
    QCOMPARE(f.rowsText(), u"报价单||0|%1,图纸||0|%2,readme||0|%3"_s.arg(a, b, c));
    QCOMPARE(f.grid->gridModel()->rowCount(), 3);
    QCOMPARE(int(AttachmentCommands::storageMode()), 0);
    QVERIFY(f.prompts.shown.isEmpty());

    // "下次不再提示" was not ticked: the next drop asks again, once.
    answerMode(1);
    QVERIFY(dropFiles(f.target(), {a, b}).taken());
    QTRY_COMPARE(f.changes, 2);
    QCOMPARE(f.modeShown.count, 2);
    QCOMPARE(f.rows(), 5);
    QCOMPARE(readFile(f.attachDir() + u"报价单.xls"_s), QByteArray("a"));
}

void TestAttachmentDrops::failedFileSaidOthersAdded()
{
    DropFixture f;
    appState().askAttachMode = false;
    AttachmentCommands::setStorageMode(AttachmentMode::Copy);
    const QString a = f.chosen(u"a.doc"_s, "a");
    const QString folder = f.book.filePath(u"chosen/folder.doc"_s);
    QVERIFY(QDir().mkpath(folder));
    const QString gone = f.book.filePath(u"chosen/gone.doc"_s);
    const QString b = f.chosen(u"b.doc"_s, "b");
    QVERIFY(dropFiles(f.target(), {a, folder, gone, b}).taken());
    QTRY_COMPARE(f.changes, 1);
    QCOMPARE(f.rowsText(), u"a||1|a.doc,b||1|b.doc"_s);
    QCOMPARE(f.prompts.shown.size(), 1);
    const QStringList lines = f.prompts.lastText().split(u'\n');
    QCOMPARE(lines.size(), 2);
    const QString start = u"附件没有添加，文件“%1”不能复制到附件文件夹“%2”："_s;
    QVERIFY2(lines.at(0).startsWith(start.arg(folder, f.attachDir())), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).startsWith(start.arg(gone, f.attachDir())), qPrintable(lines.at(1)));
    QCOMPARE(f.prompts.last()->caption, u"提示"_s);
    QCOMPARE(f.prompts.last()->icon, PromptIcon::Error);
    // Nothing half-made is left in the attachment folder.
    QCOMPARE(QDir(f.attachDir()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
        (QStringList{u"a.doc"_s, u"b.doc"_s}));
}

void TestAttachmentDrops::oneFileThroughTheDialog_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("stored");
    QTest::newRow("确认") << true << u"年度合同|盖章版|1|合同.pdf"_s;
    QTest::newRow("取消") << false << QString();
}

void TestAttachmentDrops::oneFileThroughTheDialog()
{
    QFETCH(bool, ok);
    QFETCH(QString, stored);
    DropFixture f;
    const QString path = f.chosen(u"合同.pdf"_s);
    whenModal(ObjectNames::TFSelAttMode, [](QDialog *d) { d->reject(); });
    QString proposed;
    whenModal(ObjectNames::TFAttachment, [&](QDialog *d) {
        auto *dlg = static_cast<AttachmentDialog *>(d);
        proposed = dlg->titleEdit()->text();
        dlg->titleEdit()->setText(u"年度合同"_s);
        dlg->remarkEdit()->setPlainText(u"盖章版"_s);
        (ok ? dlg->okButton() : dlg->cancelButton())->click();
    });
    QVERIFY(dropFiles(f.target(), {path}).taken());
    QTRY_COMPARE(f.changes, 1);
    QCOMPARE(proposed, u"合同"_s);
    QCOMPARE(f.modeShown.count, 1);
    QCOMPARE(f.dialogShown.count, 1);
    QCOMPARE(f.rowsText(), stored);
}

void TestAttachmentDrops::refusedWithoutDropCursor_data()
{
    QTest::addColumn<bool>("addEnabled");
    QTest::addColumn<QStringList>("urls"); // "FILE" is a file that exists
    QTest::newRow("添加 disabled") << false << QStringList{u"FILE"_s};
    QTest::newRow("a web link") << true << QStringList{u"https://example.com/a.doc"_s};
    QTest::newRow("a file and a web link") << true << QStringList{u"FILE"_s, u"https://example.com/a.doc"_s};
    QTest::newRow("no URL") << true << QStringList{};
}

void TestAttachmentDrops::refusedWithoutDropCursor()
{
    QFETCH(bool, addEnabled);
    QFETCH(QStringList, urls);
    DropFixture f;
    f.addAction.setEnabled(addEnabled);
    const QString file = f.chosen(u"a.doc"_s);
    QList<QUrl> sent;
    for (const QString &u : urls)
        sent << (u == u"FILE"_s ? QUrl::fromLocalFile(file) : QUrl(u));
    const DropOutcome drop = dropUrls(f.target(), sent);
    QVERIFY(drop.refused());
    QCoreApplication::processEvents();
    QCOMPARE(f.before, 0);
    QCOMPARE(f.changes, 0);
    QCOMPARE(f.modeShown.count, 0);
    QCOMPARE(f.rows(), 0);
    QVERIFY(f.prompts.shown.isEmpty());
}

// The drop is taken while 添加 is enabled; at the time of adding, 添加's
// own refusals hold with its messages.
void TestAttachmentDrops::refusedAsAddRefuses()
{
    DropFixture f;
    const QString file = f.chosen(u"a.doc"_s);

    // The form did not save its new contract: nothing more is asked.
    f.beforeAnswer = false;
    QVERIFY(dropFiles(f.target(), {file}).taken());
    QTRY_COMPARE(f.before, 1);
    QCOMPARE(f.modeShown.count, 0);
    f.beforeAnswer = true;

    // No contract: "添加"'s message.
    f.contId.clear();
    QVERIFY(dropFiles(f.target(), {file}).taken());
    QTRY_COMPARE(f.prompts.shown.size(), 1);
    QCOMPARE(f.prompts.texts(), QStringList{u"当前记录没有编号，不能添加联系记录"_s});
    QCOMPARE(f.prompts.last()->timedSeconds, 7);
    QCOMPARE(f.modeShown.count, 0);
    QCOMPARE(f.rows(), 0);
    QCOMPARE(f.changes, 0);
}

QTEST_MAIN(TestAttachmentDrops)
#include "tst_attachmentdrops.moc"
