#include "data/Db.h"
#include "app/ObjectNames.h"
#include "groups/GroupAssignment.h"
#include "groups/GroupAssignDialog.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
void group(Db &db, int id, int pid, const QString &caption, const QVariant &level = 0, int sort = 0)
{
    db.exec(u"INSERT INTO ClassView(ID,PID,ClassSort,Caption,RangeRefer) VALUES(?,?,?,?,?)"_s,
            {id, pid, sort ? sort : id, caption, level});
}

// Every item as "<indent><caption>[x]" with [ ] for an empty box and nothing without a box.
QStringList items(QTreeWidget *t)
{
    QStringList out;
    for (QTreeWidgetItemIterator it(t); *it; ++it) {
        QString depth;
        for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
            depth += u"  "_s;
        const QVariant box = (*it)->data(0, Qt::CheckStateRole);
        out << depth + (*it)->text(0) +
                   (box.isValid() ? ((*it)->checkState(0) == Qt::Checked ? u"[x]"_s : u"[ ]"_s) : QString());
    }
    return out;
}

QTreeWidgetItem *item(QTreeWidget *t, const QString &caption)
{
    const auto found = t->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void toggle(QTreeWidget *t, const QString &caption)
{
    t->setCurrentItem(item(t, caption));
    QTest::keyClick(t, Qt::Key_Space);
}

// A(1) with A1 and hidden H (level 100), B(2); contract K linked to A1 and to a group that is gone.
struct Fixture {
    Fixture()
    {
        group(book.db, 1, 0, u"A"_s, 0, 1);
        group(book.db, 11, 1, u"A1"_s);
        group(book.db, 12, 1, u"H"_s, 100);
        group(book.db, 2, 0, u"B"_s, 0, 2);
        book.db.exec(u"INSERT INTO ClassRecord(CLASSID,CID) VALUES(11,'K'),(99,'K'),(2,'other')"_s);
    }
    TestBook book;
};
} // namespace

class TestGroupAssignDialog : public QObject {
    Q_OBJECT
private slots:
    void layout();
    void treeOfEveryGroupWithCurrentTicks();
    void confirmJoinsInTreeOrder();
    void rootRefused();
    void cancelChangesNothing();
    void nothingTicked();
    void sameCaptionTwice();
    void chooseGroupsForTheContractForm();
    void bandTextStaysDarkUnderLightSkinText();
};

void TestGroupAssignDialog::layout()
{
    Fixture f;
    GroupAssignDialog dlg(f.book.db, u"K"_s);
    QCOMPARE(dlg.windowTitle(), u"分组选择窗口"_s);
    QCOMPARE(dlg.size(), QSize(415, 474));
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
    QCOMPARE(dlg.font().pixelSize(), 12);
    QCOMPARE(dlg.findChild<QWidget *>(ObjectNames::PaintBox)->geometry(), QRect(0, 0, 415, 57));
    QLabel *l1 = dlg.findChild<QLabel *>(ObjectNames::Label1);
    QCOMPARE(l1->text(), u"隶属分组选择"_s);
    QCOMPARE(l1->pos(), QPoint(9, 18));
    QVERIFY(l1->font().bold());
    QCOMPARE(l1->palette().color(QPalette::WindowText), QColor(68, 68, 68));
    QLabel *l2 = dlg.findChild<QLabel *>(ObjectNames::Label2);
    QCOMPARE(l2->text(), u"请在原有的分组中选择一个或多个分组名。"_s);
    QCOMPARE(l2->pos(), QPoint(9, 36));
    QVERIFY(dlg.findChild<QWidget *>(ObjectNames::Bevel1));
    QCOMPARE(dlg.findChild<QTreeWidget *>(ObjectNames::CheckTree)->geometry(), QRect(1, 64, 327, 407));
    QPushButton *yes = dlg.findChild<QPushButton *>(ObjectNames::BtnYes);
    QCOMPARE(yes->text(), u"确认"_s);
    QCOMPARE(yes->geometry(), QRect(332, 66, 75, 25));
    QVERIFY(yes->isDefault());
    QPushButton *close = dlg.findChild<QPushButton *>(ObjectNames::BtnClose);
    QCOMPARE(close->text(), u"取消"_s);
    QCOMPARE(close->geometry(), QRect(332, 106, 75, 25));
}

void TestGroupAssignDialog::treeOfEveryGroupWithCurrentTicks()
{
    Fixture f;
    GroupAssignDialog dlg(f.book.db, u"K"_s);
    dlg.show();
    QTreeWidget *t = dlg.checkTree();
    QCOMPARE(items(t), (QStringList{u"总目录"_s, u"  A[ ]"_s, u"    A1[x]"_s, u"    H[ ]"_s, u"  B[ ]"_s}));
    for (QTreeWidgetItemIterator it(t); *it; ++it)
        QVERIFY((*it)->childCount() == 0 || (*it)->isExpanded());
    // ticking a node leaves its parent and children alone
    toggle(t, u"A"_s);
    QCOMPARE(items(t), (QStringList{u"总目录"_s, u"  A[x]"_s, u"    A1[x]"_s, u"    H[ ]"_s, u"  B[ ]"_s}));
    toggle(t, u"A1"_s);
    QCOMPARE(items(t), (QStringList{u"总目录"_s, u"  A[x]"_s, u"    A1[ ]"_s, u"    H[ ]"_s, u"  B[ ]"_s}));
}

void TestGroupAssignDialog::confirmJoinsInTreeOrder()
{
    Fixture f;
    GroupAssignDialog dlg(f.book.db, u"K"_s);
    dlg.show();
    QTreeWidget *t = dlg.checkTree();
    toggle(t, u"A1"_s); // untick the current one first
    toggle(t, u"B"_s);
    toggle(t, u"H"_s); // hidden from the main tree, but may be chosen
    toggle(t, u"A1"_s);
    toggle(t, u"A"_s);
    QTest::mouseClick(dlg.findChild<QPushButton *>(ObjectNames::BtnYes), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.groupText(), u"A/A1/H/B"_s);
    QCOMPARE(GroupAssignment::linkedGroups(f.book.db, u"K"_s), (QList<int>{1, 11, 12, 2}));
    QCOMPARE(GroupAssignment::linkedGroups(f.book.db, u"other"_s), QList<int>{2});
}

void TestGroupAssignDialog::rootRefused()
{
    Fixture f;
    ScriptedPrompts user;
    GroupAssignDialog dlg(f.book.db, u"K"_s);
    dlg.show();
    QTreeWidget *t = dlg.checkTree();
    toggle(t, u"总目录"_s); // the space bar gives the root a box
    toggle(t, u"B"_s);
    QCOMPARE(items(t).first(), u"总目录[x]"_s);
    QTest::mouseClick(dlg.findChild<QPushButton *>(ObjectNames::BtnYes), Qt::LeftButton);
    QCOMPARE(user.texts(), QStringList{u"请不要选择总目录"_s});
    QCOMPARE(user.last()->caption, QString());
    QCOMPARE(user.last()->timedSeconds, 0);
    QVERIFY(dlg.isVisible());
    QCOMPARE(GroupAssignment::linkedGroups(f.book.db, u"K"_s), (QList<int>{11, 99}));
    toggle(t, u"总目录"_s);
    QTest::mouseClick(dlg.findChild<QPushButton *>(ObjectNames::BtnYes), Qt::LeftButton);
    QCOMPARE(dlg.groupText(), u"A1/B"_s);
}

void TestGroupAssignDialog::cancelChangesNothing()
{
    Fixture f;
    GroupAssignDialog dlg(f.book.db, u"K"_s);
    dlg.show();
    toggle(dlg.checkTree(), u"B"_s);
    toggle(dlg.checkTree(), u"A1"_s);
    QTest::mouseClick(dlg.findChild<QPushButton *>(ObjectNames::BtnClose), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(GroupAssignment::linkedGroups(f.book.db, u"K"_s), (QList<int>{11, 99}));
}

void TestGroupAssignDialog::nothingTicked()
{
    Fixture f;
    GroupAssignDialog dlg(f.book.db, u"new"_s);
    dlg.show();
    QCOMPARE(items(dlg.checkTree()).filter(u"[x]"_s), QStringList());
    QTest::mouseClick(dlg.findChild<QPushButton *>(ObjectNames::BtnYes), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.groupText(), QString());
    QVERIFY(GroupAssignment::linkedGroups(f.book.db, u"new"_s).isEmpty());
}

void TestGroupAssignDialog::sameCaptionTwice()
{
    Fixture f;
    group(f.book.db, 3, 0, u"B"_s, 0, 3);
    GroupAssignDialog dlg(f.book.db, u"K"_s);
    dlg.show();
    QTreeWidget *t = dlg.checkTree();
    toggle(t, u"A1"_s);
    for (QTreeWidgetItem *i : t->findItems(u"B"_s, Qt::MatchExactly | Qt::MatchRecursive))
        i->setCheckState(0, Qt::Checked);
    QTest::mouseClick(dlg.findChild<QPushButton *>(ObjectNames::BtnYes), Qt::LeftButton);
    QCOMPARE(dlg.groupText(), u"B/B"_s);
    QCOMPARE(GroupAssignment::linkedGroups(f.book.db, u"K"_s), (QList<int>{2, 3}));
}

void TestGroupAssignDialog::chooseGroupsForTheContractForm()
{
    Fixture f;
    auto press = [](const char *button, const QString &tick) {
        QTimer::singleShot(0, [button, tick] {
            auto *dlg = qobject_cast<GroupAssignDialog *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            if (!tick.isEmpty())
                toggle(dlg->checkTree(), tick);
            QTest::mouseClick(dlg->findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
        });
    };
    press("BtnYes", u"A"_s);
    QCOMPARE(GroupAssignDialog::chooseGroups(f.book.db, u"K"_s), std::optional<QString>(u"A/A1"_s));
    press("BtnClose", u"B"_s);
    QCOMPARE(GroupAssignDialog::chooseGroups(f.book.db, u"K"_s), std::nullopt);
    QCOMPARE(GroupAssignment::linkedGroups(f.book.db, u"K"_s), (QList<int>{1, 11}));
}

// A dark skin writes light text everywhere; the band is painted light regardless.
void TestGroupAssignDialog::bandTextStaysDarkUnderLightSkinText()
{
    Fixture f;
    qApp->setStyleSheet(u"QWidget { color: white; }"_s);
    const auto unskin = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    GroupAssignDialog dlg(f.book.db, u"K"_s);
    dlg.show();
    for (const QString &name : {ObjectNames::Label1, ObjectNames::Label2})
        QCOMPARE(dlg.findChild<QLabel *>(name)->palette().color(QPalette::WindowText), QColor(68, 68, 68));
}

QTEST_MAIN(TestGroupAssignDialog)
#include "tst_groupassigndialog.moc"
