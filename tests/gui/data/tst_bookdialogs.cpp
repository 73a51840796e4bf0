#include "app/AppEnv.h"
#include "app/ObjectNames.h"
#include "data/books/BookFiles.h"
#include "data/DataModule.h"
#include "data/books/FilePassword.h"
#include "data/QtBookDialogs.h"
#include "data/books/Schema.h"
#include "data/sqlite/SqliteConnection.h"
#include "data/ChangePasswordDialog.h"
#include "data/NewBookDialog.h"
#include "data/LoginDialog.h"
#include "data/OpenBookDialog.h"
#include "data/ServerBookDialog.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {
template <typename T>
T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c)
        qWarning("no child %s", qPrintable(name));
    return c;
}

QString labelText(QWidget *w, const QString &name) { return child<QLabel>(w, name)->text(); }

void click(QWidget *w, const QString &button) { QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton); }

void type(QWidget *w, const QString &edit, const QString &text)
{
    QLineEdit *e = child<QLineEdit>(w, edit);
    e->clear();
    // Key events for ASCII; other characters arrive as typed input.
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(e, c.toLatin1());
        else
            e->insert(QString(c));
    }
}

// Runs fn on the next modal dialog once it is shown (for exec()-based code).
void whenModal(std::function<void(QWidget *)> fn)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            fn(w);
            // A failed check inside fn must not leave the test waiting forever.
            QTimer::singleShot(3000, w, [w] {
                if (auto *dlg = qobject_cast<QDialog *>(w); dlg && dlg->isVisible())
                    dlg->reject();
            });
        }
    });
    timer->start();
}
} // namespace

class TestBookDialogs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void openDialogTexts();
    void openDialogButtons();
    void openDialogServerButton();
    void createNewTexts();
    void createNewChecks();
    void createNewChangePath();
    void loginDialog();
    void pathStaysReadableUnderSkins_data();
    void pathStaysReadableUnderSkins();
    void changeDialogWithoutPassword();
    void changeDialogWithPassword();
    void changeDialogWhenThePasswordCannotBeRead();
    void qtDialogsThroughCommands();
    void serverDialog();
};

void TestBookDialogs::init()
{
    DataModule::instance().bookDb().close();
    DataModule::instance().spareDb().close();
}

void TestBookDialogs::openDialogTexts()
{
    OpenBookDialog dlg;
    QCOMPARE(dlg.windowTitle(), u"青杉合同管理"_s);
    QCOMPARE(labelText(&dlg, ObjectNames::Label1), u"要使用青杉合同管理，您需要打开一个现有文件或者新建一个文件。"_s);
    QCOMPARE(child<QPushButton>(&dlg, ObjectNames::BitBtn1)->text(), u"打开文件(&O)..."_s);
    QVERIFY(child<QPushButton>(&dlg, ObjectNames::BitBtn1)->isDefault());
    QCOMPARE(child<QPushButton>(&dlg, ObjectNames::BitBtn2)->text(), u"新建文件(&N)..."_s);
    QCOMPARE(child<QPushButton>(&dlg, ObjectNames::BitBtn3)->text(), u"退出(&X)"_s);
}

void TestBookDialogs::openDialogButtons()
{
    TestBook book;
    ScriptedPrompts user;
    {
        OpenBookDialog dlg;
        dlg.show();
        user.cancel().answer(u"/books/a.vsk"_s);
        click(&dlg, ObjectNames::BitBtn1); // dialog cancelled: stays open
        QVERIFY(dlg.isVisible());
        click(&dlg, ObjectNames::BitBtn1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.path(), u"/books/a.vsk"_s);
        QVERIFY(!dlg.isNewFile());
        QCOMPARE(user.shown.last().kind, u"openFile"_s);
        QCOMPARE(user.shown.last().text, u"*.vsk (*.vsk)"_s);
    }
    {
        OpenBookDialog dlg;
        dlg.show();
        user.answer(u"/books/新的"_s);
        click(&dlg, ObjectNames::BitBtn2);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.path(), u"/books/新的.vsk"_s);
        QVERIFY(dlg.isNewFile());
        QCOMPARE(user.shown.last().kind, u"saveFile"_s);
    }
    {
        OpenBookDialog dlg;
        dlg.show();
        click(&dlg, ObjectNames::BitBtn3);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(!dlg.isVisible());
    }
}

void TestBookDialogs::openDialogServerButton()
{
    // The three buttons as they were, then the server's.
    {
        OpenBookDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QList<QPushButton *> buttons = {child<QPushButton>(&dlg, ObjectNames::BitBtn1),
            child<QPushButton>(&dlg, ObjectNames::BitBtn2), child<QPushButton>(&dlg, ObjectNames::BitBtn3),
            child<QPushButton>(&dlg, ObjectNames::btnOpenServerBook)};
        QCOMPARE(buttons.last()->text(), u"连接服务器账本..."_s);
        for (qsizetype i = 1; i < buttons.size(); ++i)
            QVERIFY(buttons.at(i - 1)->geometry().right() < buttons.at(i)->geometry().left());
        QVERIFY(buttons.first()->isDefault());
        click(&dlg, ObjectNames::btnOpenServerBook);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(dlg.isServerBook());
        QVERIFY(dlg.path().isEmpty());
    }
    QtBookDialogs dialogs(nullptr);
    whenModal([](QWidget *open) { click(open, ObjectNames::btnOpenServerBook); });
    QCOMPARE(dialogs.chooseBook().kind, OpenChoice::ConnectServer);
}

void TestBookDialogs::createNewTexts()
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(u".config"_s).toUtf8());
    NewBookDialog dlg(u"firsttime"_s);
    QCOMPARE(dlg.windowTitle(), u"设置新文件密码"_s);
    QCOMPARE(labelText(&dlg, ObjectNames::Label1), home.filePath(u"Documents/myCont.vsk"_s));
    QCOMPARE(dlg.path(), home.filePath(u"Documents/myCont.vsk"_s));
    QCOMPARE(child<QLabel>(&dlg, ObjectNames::Label1)->width(), 340);
    QVERIFY(child<QLabel>(&dlg, ObjectNames::Label1)->wordWrap());
    QCOMPARE(labelText(&dlg, ObjectNames::Label7), u"新建文件路径："_s);
    QCOMPARE(labelText(&dlg, ObjectNames::Label2), u"为了保护您的信息不被非法访问，建议您设置该文件的打开密码。"_s);
    QCOMPARE(labelText(&dlg, ObjectNames::Label3), u"提示：请记住您设置的密码。如果您忘记了密码，将没有办法打\n开该文件。"_s);
    QCOMPARE(labelText(&dlg, ObjectNames::Label4), u"密码："_s);
    QCOMPARE(labelText(&dlg, ObjectNames::Label5), u"确认密码："_s);
    QCOMPARE(labelText(&dlg, ObjectNames::Label6), u"密码提示："_s);
    QCOMPARE(child<QLineEdit>(&dlg, ObjectNames::edtPword)->echoMode(), QLineEdit::Password);
    QCOMPARE(child<QLineEdit>(&dlg, ObjectNames::edtPword2)->echoMode(), QLineEdit::Password);
    QCOMPARE(child<QLineEdit>(&dlg, ObjectNames::edtPhint)->echoMode(), QLineEdit::Normal);
    QCOMPARE(child<QPushButton>(&dlg, ObjectNames::Button3)->text(), u"更改..."_s);
    QCOMPARE(child<QPushButton>(&dlg, ObjectNames::Button1)->text(), u"确定"_s);
    QVERIFY(child<QPushButton>(&dlg, ObjectNames::Button1)->isDefault());
    QCOMPARE(child<QPushButton>(&dlg, ObjectNames::Button2)->text(), u"取消"_s);
    qputenv("HOME", oldHome);
    qunsetenv("XDG_CONFIG_HOME");
}

void TestBookDialogs::createNewChecks()
{
    ScriptedPrompts user;
    NewBookDialog dlg(u"/d/a.vsk"_s);
    dlg.show();
    type(&dlg, ObjectNames::edtPword, u"Pass'1"_s);
    type(&dlg, ObjectNames::edtPword2, u"pass'1"_s);
    child<QLineEdit>(&dlg, ObjectNames::edtPhint)->setFocus();
    click(&dlg, ObjectNames::Button1);
    QCOMPARE(user.texts(), QStringList{u"两次输入的密码不相同，请重新输入。"_s});
    QCOMPARE(user.last()->icon, PromptIcon::Information);
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.focusWidget(), child<QLineEdit>(&dlg, ObjectNames::edtPword));

    type(&dlg, ObjectNames::edtPword2, u"Pass'1"_s);
    type(&dlg, ObjectNames::edtPhint, u"it's"_s);
    click(&dlg, ObjectNames::Button1);
    QCOMPARE(user.texts().size(), 1);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.password(), u"Pass'1"_s);
    QCOMPARE(dlg.hint(), u"it's"_s);

    NewBookDialog empty(u"/d/b.vsk"_s);
    empty.show();
    click(&empty, ObjectNames::Button1);
    QCOMPARE(user.lastText(), u"当前密码为空，这样可以直接打开数据。"_s);
    QCOMPARE(empty.result(), int(QDialog::Accepted));

    NewBookDialog cancelled(u"/d/c.vsk"_s);
    cancelled.show();
    click(&cancelled, ObjectNames::Button2);
    QCOMPARE(cancelled.result(), int(QDialog::Rejected));
}

void TestBookDialogs::createNewChangePath()
{
    ScriptedPrompts user;
    NewBookDialog dlg(u"/d/a.vsk"_s);
    dlg.show();
    user.cancel().answer(u"/e/其他"_s);
    click(&dlg, ObjectNames::Button3);
    QCOMPARE(dlg.path(), u"/d/a.vsk"_s);
    click(&dlg, ObjectNames::Button3);
    QCOMPARE(dlg.path(), u"/e/其他.vsk"_s);
    QCOMPARE(labelText(&dlg, ObjectNames::Label1), u"/e/其他.vsk"_s);
    QVERIFY(dlg.isVisible());
}

void TestBookDialogs::loginDialog()
{
    TestBook book;
    ScriptedPrompts user;
    const QString stored = hashPassword(u"O'k"_s);
    LoginDialog dlg(u"it's \"x\""_s, u"/books/合同.vsk"_s, stored);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), u"青杉合同管理"_s);
    QVERIFY(!(dlg.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(labelText(&dlg, ObjectNames::Label3), u"/books/合同.vsk"_s);
    QCOMPARE(labelText(&dlg, ObjectNames::Label1), u"请输入密码，原来密码提示为“it's \"x\"”。"_s);
    QCOMPARE(labelText(&dlg, ObjectNames::Label2), u"密码："_s);
    QCOMPARE(child<QLineEdit>(&dlg, ObjectNames::Edit1)->echoMode(), QLineEdit::Password);
    QVERIFY(child<QPushButton>(&dlg, ObjectNames::Button1)->isDefault());
    QCOMPARE(child<QPushButton>(&dlg, ObjectNames::Button2)->text(), u"取消"_s);

    type(&dlg, ObjectNames::Edit1, u"o'k"_s);
    child<QPushButton>(&dlg, ObjectNames::Button2)->setFocus();
    click(&dlg, ObjectNames::Button1);
    QCOMPARE(user.texts(), QStringList{u"当前输入的密码不正确，请重新输入。"_s});
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.focusWidget(), child<QLineEdit>(&dlg, ObjectNames::Edit1));
    type(&dlg, ObjectNames::Edit1, u"O'k"_s);
    QTest::keyClick(child<QLineEdit>(&dlg, ObjectNames::Edit1), Qt::Key_Return); // the default button
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(user.texts().size(), 1);

    LoginDialog cancelled(QString(), u"/b.vsk"_s, stored);
    cancelled.show();
    click(&cancelled, ObjectNames::Button2);
    QCOMPARE(cancelled.result(), int(QDialog::Rejected));
}

void TestBookDialogs::pathStaysReadableUnderSkins_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QColor>("path");
    QTest::newRow("no skin") << QString() << QColor(0x80, 0, 0);
    QTest::newRow("dark skin") << u"QWidget { color: white; }"_s << QColor(0xff, 0x90, 0x90);
    QTest::newRow("light skin") << u"QWidget { color: #15273d; }"_s << QColor(0x80, 0, 0);
}

// The path is red: dark on a light window, light where a skin writes light text on dark.
void TestBookDialogs::pathStaysReadableUnderSkins()
{
    QFETCH(QString, sheet);
    QFETCH(QColor, path);
    qApp->setStyleSheet(sheet);
    const auto unskin = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    LoginDialog dlg(u"x"_s, u"/books/合同.vsk"_s, hashPassword(u"a"_s));
    dlg.show();
    QCOMPARE(child<QLabel>(&dlg, ObjectNames::Label3)->palette().color(QPalette::WindowText), path);
}

void TestBookDialogs::changeDialogWithoutPassword()
{
    TestBook book;
    ScriptedPrompts user;
    ChangePasswordDialog dlg(book.db);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), u"设置密码"_s);
    QCOMPARE(labelText(&dlg, ObjectNames::Label1), u"请输入原来的密码"_s);
    QCOMPARE(labelText(&dlg, ObjectNames::Label4), u"原密码："_s);
    QCOMPARE(labelText(&dlg, ObjectNames::Label5), u"新密码："_s);
    QCOMPARE(labelText(&dlg, ObjectNames::Label2), u"确认密码："_s);
    QCOMPARE(labelText(&dlg, ObjectNames::Label6), u"密码提示："_s);
    QCOMPARE(labelText(&dlg, ObjectNames::Label3), u"提示：如果要取消密码保护，\n请将新密码和确认密码框置空。"_s);
    for (const char *name : {"edtOPword", "edtPword1", "EdtPword2"})
        QCOMPARE(child<QLineEdit>(&dlg, QLatin1String(name))->echoMode(), QLineEdit::Password);
    QLineEdit *old = child<QLineEdit>(&dlg, ObjectNames::edtOPword);
    QVERIFY(!old->isEnabled());
    QVERIFY(old->text().isEmpty());
    QCOMPARE(old->palette().color(QPalette::Base), old->palette().color(QPalette::Button));

    type(&dlg, ObjectNames::edtPword1, u"n'1"_s);
    type(&dlg, ObjectNames::EdtPword2, u"n'1"_s);
    type(&dlg, ObjectNames::edtPhint, u"h'int"_s);
    click(&dlg, ObjectNames::Button1);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(user.texts(), QStringList());
    const StoredPassword now = readStoredPassword(book.db);
    QVERIFY(passwordMatches(now.pword, u"n'1"_s));
    QCOMPARE(now.hint, u"h'int"_s);
}

void TestBookDialogs::changeDialogWithPassword()
{
    TestBook book;
    storePassword(book.db, u"old"_s, u"旧提示"_s);
    ScriptedPrompts user;
    ChangePasswordDialog dlg(book.db);
    dlg.show();
    QVERIFY(child<QLineEdit>(&dlg, ObjectNames::edtOPword)->isEnabled());
    QCOMPARE(child<QLineEdit>(&dlg, ObjectNames::edtPhint)->text(), u"旧提示"_s);

    type(&dlg, ObjectNames::edtOPword, u"old"_s);
    type(&dlg, ObjectNames::edtPword1, u"a"_s);
    type(&dlg, ObjectNames::EdtPword2, u"b"_s);
    click(&dlg, ObjectNames::Button1);
    QCOMPARE(user.lastText(), u"当前两次输入的密码不相同，请重新输入。"_s);
    QCOMPARE(dlg.focusWidget(), child<QLineEdit>(&dlg, ObjectNames::edtPword1));

    type(&dlg, ObjectNames::edtOPword, u"OLD"_s);
    type(&dlg, ObjectNames::edtPword1, QString());
    type(&dlg, ObjectNames::EdtPword2, QString());
    click(&dlg, ObjectNames::Button1);
    QCOMPARE(user.lastText(), u"当前输入的原密码不正确，请重新输入。"_s);
    QCOMPARE(dlg.focusWidget(), child<QLineEdit>(&dlg, ObjectNames::edtOPword));
    QVERIFY(dlg.isVisible());
    QVERIFY(readStoredPassword(book.db).isSet());

    type(&dlg, ObjectNames::edtOPword, u"old"_s);
    click(&dlg, ObjectNames::Button1);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM SysUser"_s).toInt(), 0);
}

// A password that cannot be read is not "no password": the old one could
// not be checked, so nothing is changed.
void TestBookDialogs::changeDialogWhenThePasswordCannotBeRead()
{
    TestBook book;
    storePassword(book.db, u"old"_s, u"旧提示"_s);
    ScriptedPrompts user;
    // Another program holds the book while the dialog reads the password.
    sqlite3_busy_timeout(dynamic_cast<SqliteConnection &>(book.db.connection()).handle(), 0);
    Db other;
    other.open(book.path);
    other.exec(u"BEGIN EXCLUSIVE"_s);
    ChangePasswordDialog dlg(book.db);
    other.exec(u"COMMIT"_s);
    dlg.show();
    QVERIFY(child<QLineEdit>(&dlg, ObjectNames::edtOPword)->isEnabled());

    type(&dlg, ObjectNames::edtPword1, u"new"_s);
    type(&dlg, ObjectNames::EdtPword2, u"new"_s);
    click(&dlg, ObjectNames::Button1);
    QCOMPARE(user.texts(), QStringList{u"密码没有修改：不能读取文件“%1”中现在的密码，无法核对原密码。\ndatabase is locked"_s
                                           .arg(book.path)});
    QVERIFY(dlg.isVisible());
    QVERIFY(passwordMatches(readStoredPassword(book.db).pword, u"old"_s));
}

void TestBookDialogs::qtDialogsThroughCommands()
{
    TestBook book;
    storePassword(book.db, u"pw"_s, u"h"_s);
    const QString other = book.filePath(u"other.vsk"_s);
    {
        Db db;
        db.open(other, Db::Mode::ReadWriteCreate);
        createSchema(db);
        storePassword(db, u"o'pw"_s, u"other's"_s);
    }
    QWidget mainWindow;
    QtBookDialogs dialogs(&mainWindow);
    ScriptedPrompts user;

    // Start-up through the start dialog and the login prompt.
    user.answer(book.path);
    whenModal([](QWidget *open) {
        QCOMPARE(open->objectName(), ObjectNames::TFOpen);
        click(open, ObjectNames::BitBtn1);
        whenModal([](QWidget *login) {
            QCOMPARE(login->objectName(), ObjectNames::TFLogin);
            type(login, ObjectNames::Edit1, u"pw"_s);
            click(login, ObjectNames::Button1);
        });
    });
    const OpenChoice choice = dialogs.chooseBook();
    QCOMPARE(choice.kind, OpenChoice::OpenExisting);
    QCOMPARE(choice.path, book.path);
    QVERIFY(dialogs.login(u"h"_s, book.path, readStoredPassword(book.db).pword));

    // File menu: open another book, then change its password.
    QVERIFY(connectDataFile(DataModule::instance().bookDb(), book.path));
    user.answer(other);
    whenModal([](QWidget *login) {
        QCOMPARE(child<QLabel>(login, ObjectNames::Label1)->text(), u"请输入密码，原来密码提示为“other's”。"_s);
        type(login, ObjectNames::Edit1, u"o'pw"_s);
        click(login, ObjectNames::Button1);
    });
    QVERIFY(openBookCommand(dialogs));
    QCOMPARE(DataModule::instance().bookDb().path(), other);

    whenModal([](QWidget *change) {
        QCOMPARE(change->objectName(), ObjectNames::TFChangePword);
        type(change, ObjectNames::edtOPword, u"o'pw"_s);
        type(change, ObjectNames::edtPword1, u"新'密码"_s);
        type(change, ObjectNames::EdtPword2, u"新'密码"_s);
        click(change, ObjectNames::Button1);
    });
    QVERIFY(changePasswordCommand(dialogs));
    QCOMPARE(user.lastText(), u"密码修改成功。"_s);
    QVERIFY(passwordMatches(readStoredPassword(DataModule::instance().bookDb()).pword, u"新'密码"_s));

    // New book: NewBookDialog centred on the main window, cancelled.
    whenModal([&mainWindow](QWidget *create) {
        QCOMPARE(create->parentWidget(), &mainWindow);
        click(create, ObjectNames::Button2);
    });
    const NewBookChoice made = dialogs.newBook(book.filePath(u"n.vsk"_s));
    QVERIFY(!made.accepted);
    DataModule::instance().bookDb().close();
    DataModule::instance().spareDb().close();
}

void TestBookDialogs::serverDialog()
{
    ServerBookChoice initial;
    initial.host = u"db.example"_s;
    initial.port = u"5433"_s;
    initial.user = u"zhang"_s;
    initial.sslMode = u"require"_s;
    QWidget mainWindow;
    QtBookDialogs dialogs(&mainWindow);
    ScriptedPrompts user;
    whenModal([](QWidget *w) {
        QCOMPARE(w->objectName(), ObjectNames::dlgServerBook);
        QCOMPARE(w->windowTitle(), u"连接服务器账本"_s);
        QCOMPARE(child<QLineEdit>(w, ObjectNames::edtServerHost)->text(), u"db.example"_s);
        QCOMPARE(child<QLineEdit>(w, ObjectNames::edtServerPort)->text(), u"5433"_s);
        QCOMPARE(child<QComboBox>(w, ObjectNames::cboServerSslMode)->currentText(), u"require"_s);
        QCOMPARE(child<QLineEdit>(w, ObjectNames::edtServerPassword)->echoMode(), QLineEdit::Password);
        // Every field is named by its label for a screen reader.
        for (QWidget *field : w->findChildren<QWidget *>()) {
            if (!qobject_cast<QLineEdit *>(field) && !qobject_cast<QComboBox *>(field))
                continue;
            bool named = false;
            for (QLabel *label : w->findChildren<QLabel *>())
                named = named || label->buddy() == field;
            QVERIFY2(named, qPrintable(field->objectName()));
        }
        // Neither a database nor a service: the dialog stays.
        click(w, ObjectNames::Button1);
        QVERIFY(w->isVisible());
        type(w, ObjectNames::edtServerDatabase, u"contracts"_s);
        type(w, ObjectNames::edtServerPassword, u"s3cret"_s);
        click(w, ObjectNames::Button1);
    });
    const ServerBookChoice chosen = dialogs.connectServer(initial);
    QCOMPARE(user.texts(), QStringList{u"请填写数据库名称，或者填写服务名。"_s});
    QVERIFY(chosen.accepted);
    QCOMPARE(chosen.database, u"contracts"_s);
    QCOMPARE(chosen.host, u"db.example"_s);
    QCOMPARE(chosen.password, u"s3cret"_s);
    QCOMPARE(chosen.sslMode, u"require"_s);

    whenModal([](QWidget *w) { click(w, ObjectNames::Button2); });
    QVERIFY(!dialogs.connectServer(initial).accepted);
}

QTEST_MAIN(TestBookDialogs)
#include "tst_bookdialogs.moc"
