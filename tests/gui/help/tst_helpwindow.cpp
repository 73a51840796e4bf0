/*
 * Checks the bundled help pages and the window that shows them. Data-driven tests load each topic
 * from HelpWindow::topics() into a plain QTextBrowser through topicUrl, then check its title, its
 * text, its links and anchors, and that the index links to every page. Window tests go through
 * showTopic, which reuses the one open window that openWindow reports, and cleanup closes that
 * window after each test so the next starts with none.
 */
#include "app/ObjectNames.h"
#include "help/HelpWindow.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QListWidget>
#include <QPointer>
#include <QSet>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// The link targets of a page and the anchor names it defines, as the
// browser reads them.
struct PageLinks {
    // hrefs keeps first-seen order without duplicates; anchors is a set for membership checks.
    QStringList hrefs;
    QSet<QString> anchors;
};

// Walks every fragment of every block and keeps only anchor formats; one fragment may give both an
// href and the names it defines.
PageLinks linksOf(const QTextDocument &doc)
{
    PageLinks out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isAnchor())
                continue;
            if (!f.anchorHref().isEmpty() && !out.hrefs.contains(f.anchorHref()))
                out.hrefs << f.anchorHref();
            for (const QString &name : f.anchorNames())
                out.anchors.insert(name);
        }
    }
    return out;
}

// A page loaded the way the window loads it.
void loadPage(QTextBrowser &browser, const QString &topic)
{
    // Uses the window's own URL, so relative links resolve against the page's qrc location.
    browser.setSource(HelpWindow::topicUrl(topic));
}

// Adds each bool as 0 or 1, counting visible top-level HelpWindow widgets.
int helpWindowCount()
{
    int n = 0;
    for (QWidget *w : QApplication::allWidgets())
        n += qobject_cast<HelpWindow *>(w) && w->isWindow() && !w->isHidden();
    return n;
}
} // namespace

class TestHelpWindow : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void everyPageLoads_data();
    void everyPageLoads();
    void everyPageIsListed();
    void linksResolve_data();
    void linksResolve();
    void indexReachesEveryPage();
    void topicNames_data();
    void topicNames();
    void showTopicReusesTheWindow();
    void openWindowFollowsTheWindow();
    void keyboardAndHistory();
    void outlivesTheDialogItCameFrom();
};

// Closes until openWindow returns null; qWait(0) then turns the event loop so the closed window's
// pending deletion runs before the next test.
void TestHelpWindow::cleanup()
{
    while (HelpWindow *w = HelpWindow::openWindow())
        w->close();
    QTest::qWait(0);
}

void TestHelpWindow::everyPageLoads_data()
{
    QTest::addColumn<QString>("topic");
    // One row per listed topic, named after the topic.
    for (const QString &topic : HelpWindow::topics())
        QTest::newRow(qPrintable(topic)) << topic;
}

void TestHelpWindow::everyPageLoads()
{
    QFETCH(QString, topic);
    QVERIFY(QFile::exists(u":/help/"_s + topic + u".html"_s));
    QTextBrowser browser;
    loadPage(browser, topic);
    QCOMPARE(browser.source().fileName(), topic + u".html"_s);
    QVERIFY(!browser.documentTitle().trimmed().isEmpty());
    // topicTitle must match the page's title after whitespace is simplified.
    QCOMPARE(HelpWindow::topicTitle(topic), browser.documentTitle().simplified());
    // Written in Chinese, with some body beyond the title.
    QVERIFY(browser.toPlainText().size() > 200);
    // Wrongly decoded UTF-8 would show as replacement characters.
    QVERIFY(!browser.toPlainText().contains(QChar::ReplacementCharacter));
}

void TestHelpWindow::everyPageIsListed()
{
    // A page in the resources but not in the contents list is unreachable
    // from the list; a listed topic without a page shows the index instead.
    const QStringList files = QDir(u":/help"_s).entryList({u"*.html"_s}, QDir::Files, QDir::Name);
    QStringList pages;
    for (const QString &f : files)
        pages << f.chopped(5);
    QStringList listed = HelpWindow::topics();
    pages.sort();
    listed.sort();
    QCOMPARE(pages, listed);
    // index must come first; keyboardAndHistory relies on it being row 0.
    QCOMPARE(HelpWindow::topics().first(), u"index"_s);
}

void TestHelpWindow::linksResolve_data()
{
    // Reuses the same one-row-per-topic data.
    everyPageLoads_data();
}

// Every href, resolved against the page, must stay in qrc and name an existing resource; a
// fragment must be an anchor of the target, loaded separately. Every page needs at least one link
// to index.html.
void TestHelpWindow::linksResolve()
{
    QFETCH(QString, topic);
    QTextBrowser browser;
    loadPage(browser, topic);
    const PageLinks links = linksOf(*browser.document());
    // The index itself passes the back-link rule without linking to itself.
    bool backToIndex = topic == u"index"_s;
    for (const QString &href : links.hrefs) {
        const QUrl target = browser.source().resolved(QUrl(href));
        QVERIFY2(target.scheme() == u"qrc"_s, qPrintable(href));
        const QString file = u":"_s + target.path();
        QVERIFY2(QFile::exists(file), qPrintable(topic + u": "_s + href));
        backToIndex = backToIndex || target.fileName() == u"index.html"_s;
        if (target.hasFragment()) {
            QTextBrowser other;
            other.setSource(QUrl(target.toString(QUrl::RemoveFragment)));
            QVERIFY2(linksOf(*other.document()).anchors.contains(target.fragment()), qPrintable(topic + u": "_s + href));
        }
    }
    QVERIFY2(backToIndex, "no link back to the contents");
}

// Every topic other than index must be a link target on the index page; fileName drops any
// fragment before chopped(5) strips the suffix.
void TestHelpWindow::indexReachesEveryPage()
{
    QTextBrowser browser;
    loadPage(browser, u"index"_s);
    QSet<QString> reached;
    for (const QString &href : linksOf(*browser.document()).hrefs)
        reached.insert(browser.source().resolved(QUrl(href)).fileName().chopped(5));
    for (const QString &topic : HelpWindow::topics())
        QVERIFY2(topic == u"index"_s || reached.contains(topic), qPrintable(topic));
}

// Empty, unknown, differently cased or path-like names all fall back to index, and only a .html or
// .htm suffix is stripped.
void TestHelpWindow::topicNames_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QString() << u"index"_s;
    QTest::newRow("page") << u"AttachAdd"_s << u"AttachAdd"_s;
    QTest::newRow("with .html") << u"book.html"_s << u"book"_s;
    QTest::newRow("with .htm") << u"AttachAdd.htm"_s << u"AttachAdd"_s;
    QTest::newRow("unknown") << u"nosuchpage"_s << u"index"_s;
    QTest::newRow("other case") << u"attachadd"_s << u"index"_s;
    QTest::newRow("path") << u"../help/book"_s << u"index"_s;
}

// The list's current item must carry the topic in UserRole and its title as text.
void TestHelpWindow::topicNames()
{
    QFETCH(QString, asked);
    QFETCH(QString, shown);
    HelpWindow *w = HelpWindow::showTopic(asked);
    QVERIFY(w);
    QCOMPARE(w->currentTopic(), shown);
    QCOMPARE(w->topicList()->currentItem()->data(Qt::UserRole).toString(), shown);
    QCOMPARE(w->topicList()->currentItem()->text(), HelpWindow::topicTitle(shown));
}

// The second request returns the same pointer, one visible window remains, and Back is enabled
// because "book" is in its history.
void TestHelpWindow::showTopicReusesTheWindow()
{
    HelpWindow *first = HelpWindow::showTopic(u"book"_s);
    HelpWindow *second = HelpWindow::showTopic(u"groups"_s);
    QCOMPARE(second, first);
    QCOMPARE(helpWindowCount(), 1);
    QCOMPARE(second->currentTopic(), u"groups"_s);
    QCOMPARE(second->topicList()->currentItem()->data(Qt::UserRole).toString(), u"groups"_s);
    // The reused window keeps its history.
    QVERIFY(second->backButton()->isEnabled());
}

// After close, openWindow is null at once, and the QPointer clears once the window is deleted; a
// later showTopic builds a fresh window.
void TestHelpWindow::openWindowFollowsTheWindow()
{
    QVERIFY(!HelpWindow::openWindow());
    QPointer<HelpWindow> w = HelpWindow::showTopic(QString());
    QCOMPARE(HelpWindow::openWindow(), w.data());
    QVERIFY(w->isWindow());
    QCOMPARE(w->windowTitle(), u"help"_s);
    QCOMPARE(w->objectName(), ObjectNames::hlpWindow);
    QVERIFY(!w->isModal());
    auto *browser = w->findChild<QTextBrowser *>(ObjectNames::hlpBrowser);
    QCOMPARE(browser, w->browser());
    QVERIFY(!browser->accessibleName().isEmpty());
    QVERIFY(!w->findChild<QListWidget *>(ObjectNames::hlpTopics)->accessibleName().isEmpty());
    for (const QString &name : {ObjectNames::hlpBack, ObjectNames::hlpForward})
        QVERIFY(!w->findChild<QToolButton *>(name)->toolTip().isEmpty());

    w->close();
    QVERIFY(!HelpWindow::openWindow());
    QTRY_VERIFY(!w);
    // Closed and gone: the next request opens a fresh window.
    QVERIFY(HelpWindow::showTopic(u"book"_s));
    QCOMPARE(HelpWindow::openWindow()->currentTopic(), u"book"_s);
}

// Down in the list opens the next topic; Back returns to index and row 0; Alt+Right sent to the
// list goes forward; a source set in the browser moves the list; Escape closes the window.
void TestHelpWindow::keyboardAndHistory()
{
    HelpWindow *w = HelpWindow::showTopic(u"index"_s);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QListWidget *list = w->topicList();
    QVERIFY(!w->backButton()->isEnabled());
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    // Row 1, since index is row 0.
    const QString second = HelpWindow::topics().at(1);
    QCOMPARE(w->currentTopic(), second);
    QVERIFY(w->backButton()->isEnabled());
    QVERIFY(!w->forwardButton()->isEnabled());

    w->backButton()->click();
    QCOMPARE(w->currentTopic(), u"index"_s);
    QCOMPARE(list->currentRow(), 0);
    QVERIFY(w->forwardButton()->isEnabled());
    // Alt+Right goes forward wherever the focus is.
    QTest::keyClick(list, Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(w->currentTopic(), second);
    QCOMPARE(list->currentRow(), 1);

    // A link followed in the page moves the list along.
    w->browser()->setSource(QUrl(u"AttachAdd.html"_s));
    QCOMPARE(w->currentTopic(), u"AttachAdd"_s);
    QCOMPARE(list->currentItem()->data(Qt::UserRole).toString(), u"AttachAdd"_s);

    QTest::keyClick(list, Qt::Key_Escape);
    QVERIFY(!HelpWindow::openWindow());
}

// The single-shot runs inside dlg->exec(), so help is first created under the modal dialog.
// Deleting the dialog would delete any child, so help surviving, still visible and parented to
// main, shows it was reparented before the dialog went.
void TestHelpWindow::outlivesTheDialogItCameFrom()
{
    QWidget main;
    main.show();
    QPointer<HelpWindow> help;
    bool underDialog = false;
    auto *dlg = new QDialog(&main);
    QTimer::singleShot(0, dlg, [&] {
        help = HelpWindow::showTopic(u"AttachAdd"_s, dlg);
        // Under the modal dialog, which would block any other window.
        underDialog = help->parentWidget() == dlg;
        dlg->accept();
    });
    dlg->exec();
    delete dlg;
    QVERIFY(underDialog);
    QVERIFY(help);
    QVERIFY(help->isVisible());
    QCOMPARE(help->parentWidget(), &main);
    QCOMPARE(HelpWindow::openWindow(), help.data());
    QCOMPARE(help->currentTopic(), u"AttachAdd"_s);

    // Asked again from the main window: the same window.
    QCOMPARE(HelpWindow::showTopic(u"index"_s, &main), help.data());
    QCOMPARE(help->currentTopic(), u"index"_s);
}

QTEST_MAIN(TestHelpWindow)
#include "tst_helpwindow.moc"
