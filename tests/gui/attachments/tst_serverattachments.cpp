// Attachments of a server book: stored in the book by default, where every
// user reaches them and pg_dump keeps them; another mode is chosen knowing
// that it keeps the file on this computer.

#include "AttachmentGuiFixture.h"

#include "app/AppEnv.h"
#include "app/ObjectNames.h"
#include "attachments/AttachmentDialog.h"
#include "attachments/AttachmentModeDialog.h"
#include "support/HeldLock.h"
#include "support/TaskWindow.h"
#include "support/TestServer.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {
QStringList radioTexts(const AttachmentModeDialog &dlg)
{
    QStringList texts;
    for (const QRadioButton *radio : dlg.modeGroup()->findChildren<QRadioButton *>())
        texts << radio->text();
    return texts;
}
} // namespace

class TestServerAttachments : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void addedIntoTheBook_data();
    void addedIntoTheBook();
    void otherModesSayOthersCannotOpen();
    void heldBackWhileWindowServes_data();
    void heldBackWhileWindowServes();

private:
    QTemporaryDir m_appDir;
};

void TestServerAttachments::init()
{
    VESK_REQUIRE_SERVER();
    qputenv("VESK_TEST_DRIVER", "server");
    AppEnv::setAppDir(m_appDir.path() + u'/');
}

void TestServerAttachments::cleanup() { qunsetenv("VESK_TEST_DRIVER"); }

void TestServerAttachments::addedIntoTheBook_data()
{
    QTest::addColumn<bool>("ask");
    QTest::newRow("the mode dialog, 确定 as shown") << true;
    QTest::newRow("no question") << false;
}

void TestServerAttachments::addedIntoTheBook()
{
    QFETCH(bool, ask);
    AttachmentGuiFixture f;
    appState().askAttachMode = ask;
    const QString path = f.chosen(u"报价单.xlsx"_s, "shared bytes");
    f.prompts.answer(path);
    int shown = -1;
    bool noteShown = true;
    if (ask) {
        whenModal(ObjectNames::TFSelAttMode, [&shown, &noteShown](QDialog *d) {
            auto *dlg = static_cast<AttachmentModeDialog *>(d);
            const auto radios = dlg->modeGroup()->findChildren<QRadioButton *>();
            for (int i = 0; i < radios.size(); ++i)
                if (radios.at(i)->isChecked())
                    shown = i;
            noteShown = dlg->localOnlyNote()->isVisible();
            dlg->okButton()->click();
        });
    }
    whenModal(ObjectNames::TFAttachment, [](QDialog *d) { static_cast<AttachmentDialog *>(d)->okButton()->click(); });
    f.commands.add();
    QCOMPARE(f.changes, 1);
    if (ask) {
        QCOMPARE(shown, int(AttachmentMode::InBook));
        QVERIFY(!noteShown);
    }
    // The bytes are in the shared row; nothing was copied under this computer's AppDir.
    QCOMPARE(f.book.db.scalar(u"SELECT ifnull(AttMode, 3) FROM Attachment"_s).toInt(), int(AttachmentMode::InBook));
    QCOMPARE(f.book.db.scalar(u"SELECT AttAttach FROM Attachment"_s).toByteArray(), QByteArray("shared bytes"));
    QVERIFY(f.book.db.scalar(u"SELECT ifnull(AttName, '') FROM Attachment"_s).toString().isEmpty());
    QVERIFY(QDir(m_appDir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    QCOMPARE(AttachmentCommands::storageMode(true), AttachmentMode::InBook);
    // A file book keeps its own default.
    QCOMPARE(AttachmentCommands::storageMode(), AttachmentMode::Copy);
}

void TestServerAttachments::otherModesSayOthersCannotOpen()
{
    AttachmentModeDialog server(AttachmentMode::InBook, nullptr, true);
    server.show();
    QCOMPARE(radioTexts(server),
             QStringList({u"不复制原文件，直接使用原文件"_s, u"将复制原文件到系统文件夹下，并使用新文件"_s,
                          u"将原文件移动到系统文件夹下，并使用新文件 [不推荐]"_s,
                          u"将原文件添加到系统数据库中 [默认]"_s}));
    QLabel *note = server.localOnlyNote();
    QCOMPARE(note->objectName(), ObjectNames::lblAttachLocalOnly);
    QVERIFY(!note->isVisible());
    const auto radios = server.modeGroup()->findChildren<QRadioButton *>();
    for (const AttachmentMode mode : {AttachmentMode::KeepInPlace, AttachmentMode::Copy, AttachmentMode::Move}) {
        radios.at(int(mode))->click();
        QVERIFY(note->isVisible());
    }
    QCOMPARE(note->text(), u"其他用户将不能打开这样保存的附件：文件只留在这台电脑上，服务器账本中只记下它的位置，"
                           "备份数据库也不包括它。"_s);
    radios.at(int(AttachmentMode::InBook))->click();
    QVERIFY(!note->isVisible());

    // A file book's dialog as it always was.
    AttachmentModeDialog file(AttachmentMode::Copy, nullptr);
    file.show();
    QCOMPARE(radioTexts(file), attachmentModeTexts());
    QVERIFY(radioTexts(file).at(1).endsWith(u"[默认]"_s));
    file.modeGroup()->findChildren<QRadioButton *>().at(0)->click();
    QVERIFY(!file.localOnlyNote()->isVisible());
}

void TestServerAttachments::heldBackWhileWindowServes_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("cancel");
    for (const QString &command : {u"添加"_s, u"打开"_s, u"另存为"_s}) {
        QTest::addRow("%s, another user lets go", qPrintable(command)) << command << false;
        QTest::addRow("%s, 取消 while held back", qPrintable(command)) << command << true;
    }
}

// Another user's lock holds the document's way to or from the server back;
// the window's own timer still runs, lets the lock go or presses 取消.
void TestServerAttachments::heldBackWhileWindowServes()
{
    QFETCH(QString, command);
    QFETCH(bool, cancel);
    AttachmentGuiFixture f;
    appState().askAttachMode = false;
    const QByteArray stored("stored bytes");
    std::optional<HeldLock> lock;
    const QString target = f.book.filePath(u"saved/报价单.xlsx"_s);
    if (command == u"添加"_s) {
        f.prompts.answer(f.chosen(u"报价单.xlsx"_s, stored));
        whenModal(
            ObjectNames::TFAttachment, [](QDialog *d) { static_cast<AttachmentDialog *>(d)->okButton()->click(); });
        lock.emplace(f.book.path, u"LOCK TABLE attachment IN SHARE MODE"_s);
    } else {
        f.addRow(int(AttachmentMode::InBook), QString(), stored, u"报价单"_s, u".xlsx"_s);
        f.grid->setCurrentRow(0);
        if (command == u"打开"_s) {
            lock.emplace(f.book.path, u"LOCK TABLE attachment IN ACCESS EXCLUSIVE MODE"_s);
        } else {
            // Held once the row was read and the file chosen, while its bytes are read.
            writeFile(target, "older file");
            f.prompts.answer(target).answer(true);
            f.prompts.whileAsking
                = [&] { lock.emplace(f.book.path, u"LOCK TABLE attachment IN ACCESS EXCLUSIVE MODE"_s); };
        }
    }
    bool acted = false;
    cancelOrLetGoWhenShown(
        this, cancel, [&] { lock->release(); }, &acted);
    if (command == u"添加"_s)
        f.commands.add();
    else if (command == u"打开"_s)
        f.commands.open();
    else
        f.commands.saveAs();

    QVERIFY(acted);
    QVERIFY(lock.has_value());
    for (const ShownPrompt &p : std::as_const(f.prompts.shown))
        QVERIFY2(p.icon != PromptIcon::Error && p.icon != PromptIcon::Warning, qPrintable(p.text));
    if (!cancel)
        QVERIFY(lock->releasedInTime());
    lock.reset();
    if (command == u"添加"_s) {
        QCOMPARE(f.rows(), cancel ? 0 : 1);
        if (!cancel)
            QCOMPARE(f.book.db.scalar(u"SELECT AttAttach FROM Attachment"_s).toByteArray(), stored);
    } else if (command == u"打开"_s) {
        QCOMPARE(f.prompts.openedUrls.size(), cancel ? 0 : 1);
        if (!cancel)
            QCOMPARE(readFile(f.prompts.openedUrls.first().toLocalFile()), stored);
    } else {
        QCOMPARE(readFile(target), cancel ? QByteArray("older file") : stored);
    }
}

QTEST_MAIN(TestServerAttachments)
#include "tst_serverattachments.moc"
