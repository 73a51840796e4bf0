// The main window on a server book that restarts: the status bar says so
// once each way, the lists keep their rows while it is away and are read
// again after, and an open contract form keeps what was typed and saves it
// once the connection is back. A row another user holds is waited for only
// as long as the lock time limit.

#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/MainComposer.h"
#include "app/MainWindow.h"
#include "app/ObjectNames.h"
#include "core/data/ScriptedBookDialogs.h"
#include "data/DataModule.h"
#include "data/server/PgConnection.h"
#include "data/server/PgTransaction.h"
#include "data/books/Schema.h"
#include "data/ServerLink.h"
#include "records/ContractForm.h"
#include "records/ContractStore.h"
#include "support/FormInput.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"
#include "support/TestServer.h"
#include "data/RecordLists.h"
#include "views/ContractLists.h"
#include "views/DataGrid.h"
#include "views/GridModel.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
namespace N = ObjectNames;

namespace {

const QString kAway = u"与服务器的连接已断开，正在重新连接…"_s;
const QString kBack = u"已重新连接"_s;

void addContract(Db &db, const QString &id, const QString &name)
{
    // Every field the form requires is filled, so that a save is the book's to refuse.
    db.exec(u"INSERT INTO Contract (ID, ContNumber, ContName, ContAName, ContBName, ContBUser, ContType, ContTotal, "
            "ContRegDate, RangeEdit) VALUES (?, ?, ?, '甲方', '乙方', '老李', '收款', 1000, '2026-01-05', 0)"_s,
            {id, u"HT-"_s + id, name});
}

QString nameOf(const QString &book, const QString &id)
{
    Db other;
    other.open(book);
    return other.scalar(u"SELECT ContName FROM Contract WHERE ID = ?"_s, {id}).toString();
}

} // namespace

class TestServerReconnect : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void restartWhileIdle();
    void restartWithFormOpen();
    void lockedRowRefusedAfterTheLimit();

private:
    // The composed window on a new server book holding contracts A and B;
    // `settings` are added to the book's address.
    MainComposer *openWindow(const QString &settings = {});
    QStringList statusMessages() const;

    std::unique_ptr<TestBook> m_home; // AppDir and Config.ini of the test's own
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ScriptedBookDialogs> m_dialogs;
    std::unique_ptr<QSignalSpy> m_messages;
};

void TestServerReconnect::init()
{
    appState() = AppState();
    AppEnv::setUpdateServer(u"http://127.0.0.1:9/"_s);
    AppEnv::setToday(QDate(2026, 3, 1));
}

void TestServerReconnect::cleanup()
{
    m_messages.reset();
    m_window.reset();
    DataModule::instance().bookDb().close();
    m_server.reset();
    m_home.reset();
    AppEnv::setToday({});
}

MainComposer *TestServerReconnect::openWindow(const QString &settings)
{
    m_home = std::make_unique<TestBook>();
    m_server = std::make_unique<TestServer>();
    const QString address = settings.isEmpty() ? m_server->uri() : m_server->conninfo() + u' ' + settings;
    Db other;
    other.open(address, Db::Mode::ReadWriteCreate);
    createSchema(other);
    addContract(other, u"A"_s, u"办公桌采购合同"_s);
    addContract(other, u"B"_s, u"服务器维护合同"_s);
    other.close();

    m_dialogs = std::make_unique<ScriptedBookDialogs>();
    m_window = std::make_unique<MainWindow>(QStringList{address}, m_dialogs.get());
    auto *composer = new MainComposer(*m_window);
    if (!m_window->runStartup())
        return nullptr;
    for (const QString &name : {N::tmrBak, N::tmrRemind, N::tmrUp})
        m_window->findChild<QTimer *>(name)->stop();
    m_messages = std::make_unique<QSignalSpy>(m_window->statusBar(), &QStatusBar::messageChanged);
    return composer;
}

QStringList TestServerReconnect::statusMessages() const
{
    QStringList texts;
    for (const QList<QVariant> &args : *m_messages)
        if (!args.first().toString().isEmpty())
            texts << args.first().toString();
    return texts;
}

void TestServerReconnect::restartWhileIdle()
{
    VESK_REQUIRE_SERVER();
    ScriptedPrompts user;
    MainComposer *composer = openWindow();
    QVERIFY(composer);
    ContractLists *lists = composer->lists();
    DataGrid *grid = lists->contractGrid();
    lists->showContracts(RecordLists::allContracts(100), {});
    QTRY_COMPARE(grid->model()->rowCount(), 2);

    m_server->goAway();
    QTRY_COMPARE(statusMessages(), QStringList{kAway});
    // 刷新 while away: the rows stay, no box for each list.
    lists->action(N::actContRefresh)->trigger();
    QCOMPARE(grid->model()->rowCount(), 2);
    QCOMPARE(grid->gridModel()->keyOf(0).isEmpty(), false);
    QCOMPARE(user.texts(), QStringList());

    // Back, with a contract another user added meanwhile: read again.
    m_server->comeBack();
    Db other;
    other.open(m_server->uri());
    addContract(other, u"C"_s, u"广告投放合同"_s);
    QTRY_COMPARE_WITH_TIMEOUT(statusMessages(), (QStringList{kAway, kBack}), 20000);
    QTRY_COMPARE(grid->model()->rowCount(), 3);
    QCOMPARE(user.texts(), QStringList());
}

void TestServerReconnect::restartWithFormOpen()
{
    VESK_REQUIRE_SERVER();
    ScriptedPrompts user;
    MainComposer *composer = openWindow();
    QVERIFY(composer);
    ContractForm form(DataModule::instance().bookDb());
    form.openEdit(u"A"_s);
    form.show();
    typeText(child<QLineEdit>(&form, N::EdtContName), u"改过的采购合同"_s);

    m_server->goAway();
    QTest::mouseClick(child<QPushButton>(&form, N::btnSaveClose), Qt::LeftButton);
    // One message, saying what failed and why; the typed text stays.
    QCOMPARE(user.texts().size(), 1);
    QVERIFY2(user.lastText().startsWith(u"保存合同失败。"_s), qPrintable(user.lastText()));
    QVERIFY2(user.lastText().contains(u"与服务器账本的连接已断开"_s), qPrintable(user.lastText()));
    QVERIFY(form.isVisible());
    QCOMPARE(child<QLineEdit>(&form, N::EdtContName)->text(), u"改过的采购合同"_s);
    QTRY_COMPARE(statusMessages(), QStringList{kAway});

    m_server->comeBack();
    QTRY_COMPARE_WITH_TIMEOUT(composer->serverLink()->isDown(), false, 20000);
    QTest::mouseClick(child<QPushButton>(&form, N::btnSaveClose), Qt::LeftButton);
    QCOMPARE(user.texts().size(), 1);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(nameOf(m_server->uri(), u"A"_s), u"改过的采购合同"_s);
}

void TestServerReconnect::lockedRowRefusedAfterTheLimit()
{
    VESK_REQUIRE_SERVER();
    ScriptedPrompts user;
    // A one-second limit in the address, for the test's sake.
    MainComposer *composer = openWindow(u"options='-c lock_timeout=1s'"_s);
    QVERIFY(composer);
    ContractForm form(DataModule::instance().bookDb());
    form.openEdit(u"A"_s);
    form.show();
    typeText(child<QLineEdit>(&form, N::EdtContName), u"改过的采购合同"_s);

    // Another user's long transaction holds the row.
    PgConnection other = m_server->connect();
    auto holding = std::make_unique<PgTransaction>(other);
    other.exec(u"SELECT 1 FROM Contract WHERE ID = 'A' FOR UPDATE"_s);
    QTest::mouseClick(child<QPushButton>(&form, N::btnSaveClose), Qt::LeftButton);
    QCOMPARE(user.texts().size(), 1);
    QVERIFY2(user.lastText().startsWith(u"保存合同失败。"_s), qPrintable(user.lastText()));
    QVERIFY2(user.lastText().contains(u"语句等待其他用户正在修改的记录超过 1 秒"_s), qPrintable(user.lastText()));
    QCOMPARE(child<QLineEdit>(&form, N::EdtContName)->text(), u"改过的采购合同"_s);
    QVERIFY(!composer->serverLink()->isDown());

    // Once the other transaction ends the same save goes through.
    holding.reset();
    QTest::mouseClick(child<QPushButton>(&form, N::btnSaveClose), Qt::LeftButton);
    QCOMPARE(user.texts().size(), 1);
    QCOMPARE(nameOf(m_server->conninfo(), u"A"_s), u"改过的采购合同"_s);
}

QTEST_MAIN(TestServerReconnect)
#include "tst_serverreconnect.moc"
