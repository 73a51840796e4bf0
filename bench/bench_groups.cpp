// tree_fill: a refresh of the group tree of the 20,000-group book (depth 8),
// from the command until the filled tree is shown. Floor: the sqlite3 shell
// reading the same ClassView and DICT rows.
//
// tree_handover: how long the GUI thread is busy when the finished tree is
// handed over, from the model reset until the shown tree has laid itself out
// and painted. Floor: one frame, 0.016 s.
//
// group_select: selecting the user group with 1,000 visible descendants in
// the 100,000-contract book, from composing the statement until the contract
// list holds its rows. Floor: the shell running the same statement.
//
// remind_select: the same for "合同提醒".

#include "BenchUtil.h"

#include "app/AppEnv.h"
#include "app/AppState.h"
#include "data/Db.h"
#include "groups/GroupTreeFill.h"
#include "groups/GroupCommands.h"
#include "groups/GroupFilter.h"
#include "groups/GroupTreeModel.h"
#include "groups/GroupTreePanel.h"
#include "groups/GroupTreeView.h"
#include "views/GridModel.h"
#include "views/ViewConfig.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Runs the event loop until the panel's fill has ended.
void waitForFill(GroupTreePanel &panel)
{
    if (!panel.model()->isFilling())
        return;
    QEventLoop loop;
    QObject::connect(panel.model(), &GroupItemModel::fillFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, [] { bench::fail(u"tree_fill: the fill did not end"_s); });
    loop.exec();
}

void treeFill(const QString &book)
{
    Db db;
    db.open(book, Db::Mode::ReadOnly);
    GroupTreePanel panel(db);
    panel.resize(238, 700);
    panel.show();
    QCoreApplication::processEvents();

    // The GUI thread is busy from the model reset of the hand-over until the
    // shown tree is laid out and painted.
    QElapsedTimer busy;
    bool armed = false;
    QObject::connect(panel.model(), &QAbstractItemModel::modelAboutToBeReset, [&] {
        if (armed)
            busy.start();
    });

    double handover = 1e300;
    const double fill = bench::bestOf3(
        [&] {
            armed = false;
            panel.refresh();
            armed = true;
            waitForFill(panel);
            panel.tree()->viewport()->repaint();
            QCoreApplication::processEvents();
            handover = std::min(handover, busy.nsecsElapsed() / 1e9);
        },
        [&] { panel.model()->clear(); });
    const int shown = panel.model()->node(panel.model()->groupRootIndex())->subtreeSize() - 1;
    if (shown < 10000)
        bench::fail(u"tree_fill: only %1 groups shown"_s.arg(shown));

    QString floorSql = GroupTreeFill::groupsStatement().replace(u"?"_s, QString::number(appState().currentLevel)) + u';';
    for (const char16_t *category : {u"收付类型", u"执行情况", u"业务员", u"收付类型"})
        floorSql += bench::inlineValues(GroupTreeFill::dictStatement(),
                                        {u"合同页面"_s, QString::fromUtf16(category)}) + u';';
    bench::printTime(u"tree_fill"_s, fill, bench::shellSeconds(book, floorSql));
    bench::printTime(u"tree_handover"_s, handover, 0.016);
}

void listSelect(const QString &name, Db &db, const QString &book, const GroupNodeData &node)
{
    GridModel model;
    model.setColumns(loadGridColumns(db, u"Contract"_s, u"con"_s));
    model.setTableName(u"Contract"_s);
    ListQuery query;
    int rows = 0;
    const double best = bench::bestOf3(
        [&] {
            query = GroupFilter::ordered(GroupFilter::forNode(node, appState().currentLevel,
                                                              appState().settings.remindDay, AppEnv::today()));
            rows = model.open(db, query);
        },
        [&] { model.close(); });
    if (rows <= 0)
        bench::fail(name + u": nothing listed"_s);
    const double floor = bench::shellSeconds(book, bench::inlineValues(query.fullSql(), query.values) + u';');
    bench::printTime(name, best, floor);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    try {
        treeFill(bench::groupsBookPath());

        const QString book = bench::bookPath();
        Db db;
        db.open(book, Db::Mode::ReadWrite);
        GroupNodeData group;
        group.id = int(bench::bigGroupId());
        listSelect(u"group_select"_s, db, book, group);
        GroupNodeData remind;
        remind.isSystem = true;
        remind.kind = GroupKind::Remind;
        remind.caption = u"合同提醒"_s;
        listSelect(u"remind_select"_s, db, book, remind);
    } catch (const DbError &e) {
        bench::fail(e.message());
    }
    return 0;
}
