/*
 * Checks showSingleForm with a small dialog type: a repeated call returns the window already open
 * instead of making another, a caption picks which open window is reused, a minimised one is
 * restored, and a modal request runs the dialog only when it is new. AboutLike counts its
 * constructions in a static so each test can tell reuse from a new window; init zeroes that count
 * and cleanup deletes every AboutLike left among the top-level widgets, so each test starts with
 * none open.
 */
#include "app/ShowSingleForm.h"

#include <QDialog>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

class AboutLike : public QDialog {
public:
    explicit AboutLike(QWidget *parent = nullptr) : QDialog(parent) { ++made; }
    static int made;
};
int AboutLike::made = 0;

class TestShowSingleForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void reusesTheOpenWindow();
    void captionSelectsTheWindow();
    void minimisedComesBack();
    void modalOnlyWhenNew();
};

void TestShowSingleForm::init() { AboutLike::made = 0; }

void TestShowSingleForm::cleanup()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (dynamic_cast<AboutLike *>(w))
            delete w;
}

void TestShowSingleForm::reusesTheOpenWindow()
{
    QPointer<AboutLike> a = showSingleForm<AboutLike>(false);
    QPointer<AboutLike> b = showSingleForm<AboutLike>(false);
    QVERIFY(a);
    QCOMPARE(a, b);
    QCOMPARE(AboutLike::made, 1);
    QVERIFY(a->isVisible());
    QVERIFY(!a->isModal());
}

void TestShowSingleForm::captionSelectsTheWindow()
{
    QPointer<AboutLike> a = showSingleForm<AboutLike>(false, u"甲"_s);
    QPointer<AboutLike> b = showSingleForm<AboutLike>(false, u"乙"_s);
    QPointer<AboutLike> c = showSingleForm<AboutLike>(false, u"甲"_s);
    QVERIFY(a != b);
    QCOMPARE(a, c);
    QCOMPARE(b->windowTitle(), u"乙"_s);
    QCOMPARE(AboutLike::made, 2);
    // Without a caption any open one will do.
    QPointer<AboutLike> d = showSingleForm<AboutLike>(false);
    QVERIFY(d == a || d == b);
    QCOMPARE(AboutLike::made, 2);
}

void TestShowSingleForm::minimisedComesBack()
{
    QPointer<AboutLike> a = showSingleForm<AboutLike>(false);
    a->setWindowState(Qt::WindowMinimized);
    QVERIFY(a->isMinimized());
    QCOMPARE(showSingleForm<AboutLike>(false), a);
    QVERIFY(!a->isMinimized());
}

void TestShowSingleForm::modalOnlyWhenNew()
{
    bool wasModal = false;
    // A zero-delay timer fires only once the event loop runs again, which here is inside the modal
    // run started by the call below; it records whether the dialog was modal and visible there,
    // then accepts it so that call can return.
    QTimer::singleShot(0, [&wasModal] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = dynamic_cast<AboutLike *>(w)) {
                wasModal = f->isModal() && f->isVisible();
                f->accept();
            }
    });
    QPointer<AboutLike> a = showSingleForm<AboutLike>(true); // returns when it closes
    QVERIFY(wasModal);
    QVERIFY(a);
    QVERIFY(!a->isVisible());
    // Already open: a modal request just shows it again.
    a->show();
    // The count staying at 1 shows that the modal request found the shown window rather than
    // making and running a new one.
    QCOMPARE(showSingleForm<AboutLike>(true), a);
    QVERIFY(a->isVisible());
    QCOMPARE(AboutLike::made, 1);
}

QTEST_MAIN(TestShowSingleForm)
#include "tst_showsingleform.moc"
