#include "notify/QtPrompts.h"
#include "app/ProgramInfo.h"
#include "notify/TimedDialogWatcher.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
// Runs f on the next modal window once it is up; the watcher fails the
// run rather than hanging it when no window comes.
void onNextModal(std::function<void(QWidget *)> f)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(20);
    auto *clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [poll, clock, f] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w && clock->elapsed() < 5000)
            return;
        poll->stop();
        poll->deleteLater();
        delete clock;
        if (w)
            f(w);
    });
    poll->start();
}

struct BoxSeen {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
};

BoxSeen look(QWidget *w)
{
    BoxSeen s;
    auto *box = qobject_cast<QMessageBox *>(w);
    if (!box)
        return s;
    s.title = box->windowTitle();
    s.text = box->text();
    s.icon = box->icon();
    for (QAbstractButton *b : box->buttons())
        s.buttons << QString::number(int(box->standardButton(b)));
    s.buttons.sort();
    if (box->defaultButton())
        s.defaultButton = QString::number(int(box->standardButton(box->defaultButton())));
    return s;
}

// As the user types it: selectFile() leaves a focused name box alone.
void typeFileName(QFileDialog *dlg, const QString &name)
{
    auto *edit = dlg->findChild<QLineEdit *>(u"fileNameEdit"_s);
    QVERIFY(edit);
    edit->setText(name);
}

QString num(QMessageBox::StandardButton b) { return QString::number(int(b)); }
} // namespace

class TestQtPrompts : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void qtFilter_data();
    void qtFilter();
    void messageShowsCaptionTextIcon_data();
    void messageShowsCaptionTextIcon();
    void boxOverModalFormBelongsToIt();
    void timedMessageClosesItself();
    void earlyCloseLeavesNextBoxUntimed();
    void askYesNo_data();
    void askYesNo();
    void standardButtonsInChinese();
    void askYesNoCancel_data();
    void askYesNoCancel();
    void confirm_data();
    void confirm();
    void inputText_data();
    void inputText();
    void saveFileAddsSuffix();
    void saveFileOverwriteQuestion_data();
    void saveFileOverwriteQuestion();
    void openFileUsesFilter();

private:
    std::unique_ptr<QTimer> m_hatch;
};

void TestQtPrompts::init()
{
    // Closes whatever modal window is left so a failing case cannot hang.
    m_hatch = std::make_unique<QTimer>();
    m_hatch->setSingleShot(true);
    connect(m_hatch.get(), &QTimer::timeout, [] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            d->done(QDialog::Rejected);
    });
    m_hatch->start(8000);
}

void TestQtPrompts::cleanup()
{
    m_hatch.reset();
    disarmTimedDialog();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestQtPrompts::qtFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    QTest::newRow("book") << u"*.vsk|*.vsk"_s << u"*.vsk (*.vsk)"_s;
    QTest::newRow("export") << u"*.html|*.html"_s << u"*.html (*.html)"_s;
    QTest::newRow("attachment and all") << u"*.pdf|*.pdf|*.*|*.*"_s << u"*.pdf (*.pdf);;*.* (*)"_s;
    QTest::newRow("several patterns") << u"图片文件|*.jpg;*.png; *.bmp"_s << u"图片文件 (*.jpg *.png *.bmp)"_s;
    QTest::newRow("pattern without description") << u"*.txt|*.txt|*.bak"_s << u"*.txt (*.txt);;*.bak (*.bak)"_s;
    QTest::newRow("empty description") << u"|*.xls"_s << u"*.xls (*.xls)"_s;
    QTest::newRow("already Qt form") << u"文本 (*.txt);;全部 (*)"_s << u"文本 (*.txt);;全部 (*)"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("patterns in description") << u"Filters (*.flt)|*.flt"_s << u"Filters (*.flt)"_s;
    QTest::newRow("two pairs") << u"A|*.a|B|*.b;*.c"_s << u"A (*.a);;B (*.b *.c)"_s;
}

void TestQtPrompts::qtFilter()
{
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    QCOMPARE(QtPrompts::qtFilter(filter), expected);
}

void TestQtPrompts::messageShowsCaptionTextIcon_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("boxIcon");
    QTest::addColumn<QString>("caption");
    QTest::newRow("information") << int(PromptIcon::Information) << int(QMessageBox::Information) << u"提示"_s;
    QTest::newRow("warning") << int(PromptIcon::Warning) << int(QMessageBox::Warning) << u"提示"_s;
    QTest::newRow("error, empty caption") << int(PromptIcon::Error) << int(QMessageBox::Critical) << QString();
    QTest::newRow("none") << int(PromptIcon::None) << int(QMessageBox::NoIcon) << u"提示"_s;
}

void TestQtPrompts::messageShowsCaptionTextIcon()
{
    QFETCH(int, icon);
    QFETCH(int, boxIcon);
    QFETCH(QString, caption);
    QtPrompts prompts;
    BoxSeen seen;
    onNextModal([&](QWidget *w) {
        seen = look(w);
        QTest::keyClick(w, Qt::Key_Return);
    });
    prompts.message(u"打开失败，当前文件名为空。"_s, caption, PromptIcon(icon));
    QCOMPARE(seen.text, u"打开失败，当前文件名为空。"_s);
    QCOMPARE(seen.title, caption);
    QCOMPARE(int(seen.icon), boxIcon);
    QCOMPARE(seen.buttons, QStringList{num(QMessageBox::Ok)});
}

void TestQtPrompts::boxOverModalFormBelongsToIt()
{
    QWidget mainWindow;
    QtPrompts prompts(&mainWindow);
    QDialog form(&mainWindow);
    QWidget *parentSeen = nullptr;
    QTimer::singleShot(0, &form, [&] {
        onNextModal([&](QWidget *w) {
            parentSeen = w->parentWidget();
            QTest::keyClick(w, Qt::Key_Return);
        });
        prompts.message(u"请输入完整的内容。输入框后带 * 的必须填写。"_s, u"提示"_s, PromptIcon::Information);
        form.accept();
    });
    form.exec();
    QCOMPARE(parentSeen, &form);

    onNextModal([&](QWidget *w) {
        parentSeen = w->parentWidget();
        QTest::keyClick(w, Qt::Key_Return);
    });
    prompts.message(u"x"_s, u"提示"_s, PromptIcon::Information);
    QCOMPARE(parentSeen, &mainWindow);
}

void TestQtPrompts::timedMessageClosesItself()
{
    QtPrompts prompts;
    BoxSeen seen;
    QTimer::singleShot(400, qApp, [&] { seen = look(QApplication::activeModalWidget()); });
    QElapsedTimer clock;
    clock.start();
    prompts.message(u"帮助文件不存在！"_s, u"提示"_s, PromptIcon::Warning, 1);
    QVERIFY2(clock.elapsed() >= 900 && clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(seen.title, u"(1)  提示"_s);
    QCOMPARE(seen.text, u"帮助文件不存在！"_s);
    QVERIFY(!TimedDialogWatcher::instance().isArmed());
}

void TestQtPrompts::earlyCloseLeavesNextBoxUntimed()
{
    // The user closes a timed box at once; the next box comes up before
    // the watcher's first tick and must not be taken for it.
    QtPrompts prompts;
    onNextModal([](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); });
    prompts.message(u"first"_s, u"提示"_s, PromptIcon::Information, 1);
    QVERIFY(!TimedDialogWatcher::instance().isArmed());

    QStringList titles;
    onNextModal([&](QWidget *w) {
        auto *t = new QTimer(w);
        QObject::connect(t, &QTimer::timeout, [&titles, w] { titles << w->windowTitle(); });
        t->start(50);
        QTimer::singleShot(1600, w, [w] { QTest::keyClick(w, Qt::Key_Return); });
    });
    prompts.message(u"second"_s, u"提示"_s, PromptIcon::Information);
    QVERIFY(!titles.isEmpty());
    titles.removeDuplicates();
    QCOMPARE(titles, QStringList{u"提示"_s});
}

void TestQtPrompts::askYesNo_data()
{
    QTest::addColumn<bool>("defaultYes");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("answer");
    QTest::newRow("default yes, Enter") << true << int(Qt::Key_Return) << true;
    QTest::newRow("default no, Enter") << false << int(Qt::Key_Return) << false;
    QTest::newRow("default yes, Escape") << true << int(Qt::Key_Escape) << false;
}

void TestQtPrompts::askYesNo()
{
    QFETCH(bool, defaultYes);
    QFETCH(int, key);
    QFETCH(bool, answer);
    QtPrompts prompts;
    BoxSeen seen;
    onNextModal([&](QWidget *w) {
        seen = look(w);
        QTest::keyClick(w, Qt::Key(key));
    });
    QCOMPARE(prompts.askYesNo(u"确定要删除吗？"_s, u"提示"_s, PromptIcon::Question, defaultYes), answer);
    QCOMPARE(seen.defaultButton, num(defaultYes ? QMessageBox::Yes : QMessageBox::No));
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(seen.buttons.size(), 2);
}

void TestQtPrompts::standardButtonsInChinese()
{
    QVERIFY(installQtTranslations());
    QtPrompts prompts;
    QStringList texts;
    onNextModal([&](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w))
            for (QAbstractButton *b : box->buttons())
                texts << b->text().remove(u'&');
        QTest::keyClick(w, Qt::Key_Escape);
    });
    prompts.askYesNo(u"确定要删除吗？"_s, u"提示"_s, PromptIcon::Question);
    texts.sort();
    QCOMPARE(texts, QStringList({u"否(N)"_s, u"是(Y)"_s}));
}

void TestQtPrompts::askYesNoCancel_data()
{
    QTest::addColumn<int>("defaultAnswer");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << int(PromptAnswer::Yes) << int(Qt::Key_Return) << int(PromptAnswer::Yes);
    QTest::newRow("no") << int(PromptAnswer::No) << int(Qt::Key_Return) << int(PromptAnswer::No);
    QTest::newRow("cancel") << int(PromptAnswer::Cancel) << int(Qt::Key_Return) << int(PromptAnswer::Cancel);
    QTest::newRow("escape") << int(PromptAnswer::Yes) << int(Qt::Key_Escape) << int(PromptAnswer::Cancel);
}

void TestQtPrompts::askYesNoCancel()
{
    QFETCH(int, defaultAnswer);
    QFETCH(int, key);
    QFETCH(int, answer);
    QtPrompts prompts;
    BoxSeen seen;
    onNextModal([&](QWidget *w) {
        seen = look(w);
        QTest::keyClick(w, Qt::Key(key));
    });
    QCOMPARE(int(prompts.askYesNoCancel(
                 u"文件已存在，是否覆盖？"_s, u"提示"_s, PromptIcon::Question, PromptAnswer(defaultAnswer))),
        answer);
    QCOMPARE(seen.buttons.size(), 3);
}

void TestQtPrompts::confirm_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("answer");
    QTest::newRow("Enter is OK") << int(Qt::Key_Return) << true;
    QTest::newRow("Escape cancels") << int(Qt::Key_Escape) << false;
}

void TestQtPrompts::confirm()
{
    QFETCH(int, key);
    QFETCH(bool, answer);
    QtPrompts prompts;
    BoxSeen seen;
    onNextModal([&](QWidget *w) {
        seen = look(w);
        QTest::keyClick(w, Qt::Key(key));
    });
    QCOMPARE(prompts.confirm(u"确定？"_s, u"提示"_s, PromptIcon::Question), answer);
    QCOMPARE(seen.buttons, (QStringList{num(QMessageBox::Ok), num(QMessageBox::Cancel)}));
}

void TestQtPrompts::inputText_data()
{
    QTest::addColumn<bool>("password");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("typed");
    QTest::newRow("accepted") << false << true << u"O'Brien 合同"_s;
    QTest::newRow("password") << true << true << u"p'w"_s;
    QTest::newRow("cancelled") << false << false << u"x"_s;
}

void TestQtPrompts::inputText()
{
    QFETCH(bool, password);
    QFETCH(bool, accept);
    QFETCH(QString, typed);
    QtPrompts prompts;
    QString initialSeen, labelSeen, titleSeen;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    onNextModal([&](QWidget *w) {
        auto *dlg = qobject_cast<QInputDialog *>(w);
        QVERIFY(dlg);
        auto *edit = dlg->findChild<QLineEdit *>();
        initialSeen = edit->text();
        echo = edit->echoMode();
        labelSeen = dlg->labelText();
        titleSeen = dlg->windowTitle();
        edit->setText(typed);
        if (accept)
            dlg->accept();
        else
            dlg->reject();
    });
    const auto got = prompts.inputText(u"新建分组"_s, u"请输入分组名称"_s, u"未命名"_s, password);
    QCOMPARE(initialSeen, u"未命名"_s);
    QCOMPARE(labelSeen, u"请输入分组名称"_s);
    QCOMPARE(titleSeen, u"新建分组"_s);
    QCOMPARE(echo, password ? QLineEdit::Password : QLineEdit::Normal);
    QCOMPARE(got.has_value(), accept);
    if (accept)
        QCOMPARE(*got, typed);
}

void TestQtPrompts::saveFileAddsSuffix()
{
    QTemporaryDir dir;
    QtPrompts prompts;
    QStringList filters;
    onNextModal([&](QWidget *w) {
        auto *dlg = qobject_cast<QFileDialog *>(w);
        QVERIFY(dlg);
        filters = dlg->nameFilters();
        typeFileName(dlg, u"合同"_s);
        static_cast<QDialog *>(dlg)->accept();
    });
    const QString got = prompts.saveFile(u"新建合同数据库"_s, dir.path(), u"*.vsk|*.vsk"_s, u".vsk"_s);
    QCOMPARE(filters, QStringList{u"*.vsk (*.vsk)"_s});
    QCOMPARE(got, dir.filePath(u"合同.vsk"_s));
}

void TestQtPrompts::saveFileOverwriteQuestion_data()
{
    QTest::addColumn<OverwriteCheck>("check");
    QTest::addColumn<bool>("dialogAsks");
    QTest::newRow("by dialog") << OverwriteCheck::ByDialog << true;
    QTest::newRow("by caller") << OverwriteCheck::ByCaller << false;
}

void TestQtPrompts::saveFileOverwriteQuestion()
{
    // A caller with its own question must not have the user asked twice.
    QFETCH(OverwriteCheck, check);
    QFETCH(bool, dialogAsks);
    QTemporaryDir dir;
    QtPrompts prompts;
    std::optional<bool> asks;
    onNextModal([&](QWidget *w) {
        auto *dlg = qobject_cast<QFileDialog *>(w);
        QVERIFY(dlg);
        asks = !dlg->testOption(QFileDialog::DontConfirmOverwrite);
        static_cast<QDialog *>(dlg)->reject();
    });
    QVERIFY(prompts.saveFile(u"另存为"_s, dir.path(), u"*.*|*.*"_s, QString(), check).isEmpty());
    QCOMPARE(asks, std::optional<bool>(dialogAsks));
}

void TestQtPrompts::openFileUsesFilter()
{
    QTemporaryDir dir;
    QFile f(dir.filePath(u"a.vsk"_s));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QtPrompts prompts;
    QStringList filters;
    onNextModal([&](QWidget *w) {
        auto *dlg = qobject_cast<QFileDialog *>(w);
        QVERIFY(dlg);
        filters = dlg->nameFilters();
        typeFileName(dlg, u"a.vsk"_s);
        static_cast<QDialog *>(dlg)->accept();
    });
    QCOMPARE(prompts.openFile(u"打开"_s, dir.path(), u"*.vsk|*.vsk|*.*|*.*"_s), f.fileName());
    QCOMPARE(filters, (QStringList{u"*.vsk (*.vsk)"_s, u"*.* (*)"_s}));
}

QTEST_MAIN(TestQtPrompts)
#include "tst_qtprompts.moc"
