// vesk_shots: writes PNG pictures of the main window and the dialogs into a
// folder (scripts/screenshots passes docs/screenshots). Runs on the offscreen
// platform; Chinese needs a CJK font (fonts-noto-cjk).
//
// Add a window by adding an entry to shots().

#include "support/TestBook.h"
#include "app/AppEnv.h"
#include "app/AppState.h"
#include "data/BookSchema.h"
#include "data/Db.h"
#include "data/books/Schema.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QStringEncoder>
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPixmap>
#include <QSize>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <vector>

#include "app/AboutBox.h"
#include "app/MainComposer.h"
#include "app/SkinStore.h"
#include "app/MainWindow.h"
#include "groups/GroupTreePanel.h"
#include "groups/GroupTreeView.h"
#include "data/QtBookDialogs.h"
#include "data/OpenBookDialog.h"
#include "data/NewBookDialog.h"
#include "data/LoginDialog.h"
#include "data/ChangePasswordDialog.h"
#include "data/ServerBookDialog.h"
#include "notify/Popup.h"
#include "notify/NotificationPopup.h"
#include "notify/RemindDayDialog.h"
#include "backup/BackupDialog.h"

#include "groups/GroupAssignDialog.h"
#include "help/HelpWindow.h"
#include "attachments/AttachmentDialog.h"
#include "attachments/AttachmentModeDialog.h"
#include "records/ContractForm.h"
#include "records/ContractSheet.h"
#include "records/DictionaryDialog.h"
#include "records/PaymentForm.h"
#include "records/OverviewWindow.h"
#include "records/ImportDialog.h"
#include "records/PayPlan.h"
#include "records/PayPlanPanel.h"
#include <QTabWidget>
#include "views/ColumnSettingsDialog.h"
#include "views/ContractLists.h"
#include "views/DataGrid.h"
#include "views/FilterBinding.h"
#include "views/FilterBuilderDialog.h"
#include "views/GridModel.h"
#include "views/PagePrinter.h"
#include "i18n/ComponentTexts.h"
#include "update/UpdateNoticeDialog.h"

using namespace Qt::StringLiterals;

namespace {

// What a window needs around it: a book (generated, or fresh) and a
// temporary AppDir.
struct Scene {
    QString dir;
    QString book;
    Db db;
};

struct Shot {
    QString file;
    // Builds the window; the tool shows it, grabs it and deletes it.
    std::function<QWidget *(Scene &)> make;
    // Size for the picture, applied after showing (a window may size itself
    // when it first shows); empty keeps the window's own size.
    QSize size = {};
    // Brings the shown window to the state of the picture.
    std::function<void(QWidget *)> settle = {};
    // The picture, when more than the window itself shows in it (an open
    // drop-down is a window of its own); empty grabs the window.
    std::function<QPixmap(QWidget *)> picture = {};
};

// A copy of the scene's book with every text in GBK, as books written by
// older versions hold them. Empty when it cannot be made.
QString olderBook(Scene &s)
{
    const QString path = s.dir + u"/旧版合同数据库.vsk"_s;
    if (!QFile::exists(path)) {
        try {
            s.db.exec(u"VACUUM INTO ?"_s, {path});
            Db db;
            db.open(path);
            convertBookTextsToGbk(db);
        } catch (const DbError &e) {
            std::fprintf(stderr, "vesk_shots: older book: %s\n", qPrintable(e.message()));
            return QString();
        }
    }
    return path;
}

// The composed main window opening the scene's book from the command line,
// as the program does.
QWidget *mainWindow(Scene &s)
{
    static QtBookDialogs dialogs;
    auto *w = new MainWindow({s.book}, &dialogs);
    new MainComposer(*w);
    return w;
}

// Waits until the group tree is filled, then lists every contract.
void showAllContracts(QWidget *w)
{
    auto *composer = w->findChild<MainComposer *>();
    if (!composer)
        return;
    QAction *refresh = composer->groups()->action(u"actStRefresh"_s);
    QElapsedTimer t;
    t.start();
    while (!refresh->isEnabled() && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QAbstractItemModel *model = composer->groups()->tree()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex i = model->index(r, 0);
        if (i.data().toString().startsWith(u"合同分类"_s))
            composer->groups()->tree()->setCurrentIndex(i);
    }
    for (int k = 0; k < 5; ++k)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The contract with the most payments, so the form's lists show them.
const QString kBusiestContract = u"SELECT ContID FROM Trade GROUP BY ContID ORDER BY count(*) DESC LIMIT 1"_s;

// The contract form of the contract the statement names.
ContractForm *formOf(Db &db, const QString &idQuery)
{
    auto *form = new ContractForm(db);
    form->openEdit(db.scalar(idQuery).toString());
    return form;
}

// Plans for the first contracts, around "today" (the book's last payment
// day), so the plan tab and the overview have installments of every kind.
QDate planScene(Scene &s)
{
    static QDate today;
    if (today.isValid())
        return today;
    today = QDate::fromString(s.db.scalar(u"SELECT max(TrDate) FROM Trade"_s).toString().left(10), bookDateFormat);
    AppEnv::setToday(today);
    const QVariantList ids = [&] {
        QVariantList out;
        // Contracts paid in part, so their plans are partly settled and partly overdue.
        Stmt st(s.db, u"SELECT C.ID, C.ContTotal FROM Contract AS C LEFT JOIN (SELECT ContID, total(TrFact) AS p "
                      "FROM Trade GROUP BY ContID) AS T ON T.ContID = C.ID WHERE C.ContTotal > 0 AND T.p > 0 "
                      "ORDER BY T.p / C.ContTotal LIMIT 8"_s);
        while (st.step())
            out << st.value(0) << st.value(1);
        return out;
    }();
    PayPlanStore plans(s.db);
    const int offsets[] = {-90, -45, -15, 20};
    for (int i = 0; i + 1 < ids.size(); i += 2) {
        const double quarter = std::round(ids.at(i + 1).toDouble() / 4);
        for (int k = 0; k < 4; ++k)
            plans.add({0, ids.at(i).toString(), today.addDays(offsets[k] + i), quarter,
                       k == 0 ? u"首付款"_s : k == 3 ? u"尾款"_s : u"进度款"_s});
    }
    return today;
}

std::vector<Shot> shots()
{
    std::vector<Shot> list;
    list.push_back({u"main-window.png"_s, mainWindow, QSize(1100, 700), showAllContracts});
    list.push_back({u"main-window-filter.png"_s, mainWindow, QSize(1100, 700), [](QWidget *w) {
                        // Every contract listed, then an advanced search filter as 运用 leaves it.
                        showAllContracts(w);
                        auto *composer = w->findChild<MainComposer *>();
                        if (!composer)
                            return;
                        GridModel *model = composer->lists()->contractGrid()->gridModel();
                        FilterBinding::of(model)->apply(FilterCondition(FilterNode::group(
                            FilterBool::And,
                            {FilterNode::condition(u"ContState"_s, FilterOperator::Equal, {u"执行中"_s}),
                             FilterNode::condition(u"ContTotal"_s, FilterOperator::Greater, {u"100000"_s})})));
                        for (int k = 0; k < 5; ++k)
                            QApplication::processEvents(QEventLoop::AllEvents, 50);
                    }});
    list.push_back({u"tfopen.png"_s, [](Scene &) -> QWidget * { return new OpenBookDialog; }});
    list.push_back({u"tfcreatenew.png"_s, [](Scene &s) -> QWidget * {
                        // A plain path reads better in the picture than the temporary folder.
                        (void)s;
                        return new NewBookDialog(u"/home/user/文档/合同数据库.vsk"_s);
                    }});
    list.push_back({u"tflogin.png"_s, [](Scene &s) -> QWidget * {
                        return new LoginDialog(u"公司成立日期"_s, s.book, QString());
                    }});
    list.push_back({u"tfchangepword.png"_s, [](Scene &s) -> QWidget * { return new ChangePasswordDialog(s.db); }});
    list.push_back({u"tfmsg.png"_s, [](Scene &) -> QWidget * {
                        // Stop the slide timers: the picture is taken at rest.
                        NotificationPopup *m = NotificationPopup::showPopup(u" 操作成功!"_s, PopupKind::Info);
                        m->blockSignals(true);
                        for (QObject *child : m->children())
                            child->blockSignals(true);
                        return m;
                    }});
    list.push_back({u"tfupgrade.png"_s, [](Scene &) -> QWidget * {
                        UpdateReply r;
                        r.haveUpgrade = true;
                        r.version = u"2830"_s;
                        r.lastUpdate = u"20261201"_s;
                        r.upComment = u"新增：合同到期提醒可按部门筛选\\n改进：大数据库打开更快\\n修正：导出 Excel 时金额列的格式"_s;
                        return new UpdateNoticeDialog(r);
                    }});
    // As showColumnSettings opens it: rows read before showing.
    for (ColumnSettings::Mode mode : {ColumnSettings::Mode::Grid, ColumnSettings::Mode::Search}) {
        list.push_back({mode == ColumnSettings::Mode::Grid ? u"tfsetgrid.png"_s : u"tfsetgrid-search.png"_s,
                        [mode](Scene &s) -> QWidget * {
                            auto *dlg = new ColumnSettingsDialog(s.db, u"Contract"_s, mode);
                            dlg->load();
                            return dlg;
                        }});
    }
    list.push_back({u"tfilterbuilder.png"_s, [](Scene &) -> QWidget * {
                        const QList<FilterColumn> columns = {
                            {u"ContName"_s, u"合同名称"_s, FilterValueKind::Text},
                            {u"ContTotal"_s, u"合同总价"_s, FilterValueKind::Number},
                            {u"ContState"_s, u"执行情况"_s, FilterValueKind::Text},
                            {u"ContEnd"_s, u"截止日期"_s, FilterValueKind::Date},
                        };
                        FilterCondition filter(FilterNode::group(
                            FilterBool::And,
                            {FilterNode::condition(u"ContName"_s, FilterOperator::Contains, {u"采购"_s}),
                             FilterNode::condition(u"ContTotal"_s, FilterOperator::Between,
                                                   {u"10000"_s, u"500000"_s}),
                             FilterNode::group(FilterBool::Or,
                                               {FilterNode::condition(u"ContState"_s, FilterOperator::Equal,
                                                                      {u"执行中"_s}),
                                                FilterNode::condition(u"ContEnd"_s, FilterOperator::ThisYear)})}));
                        return new FilterBuilderDialog(columns, filter);
                    },
                    QSize(620, 300)});
    list.push_back({u"tfselattmode.png"_s,
                    [](Scene &) -> QWidget * { return new AttachmentModeDialog(AttachmentMode::Copy); }});
    list.push_back({u"tfattachment.png"_s, [](Scene &s) -> QWidget * {
                        const QString path = s.dir + u"/合同扫描件.final.pdf"_s;
                        QFile file(path);
                        if (file.open(QIODevice::WriteOnly))
                            file.resize(1536 * 1024 + 300);
                        auto *dlg = new AttachmentDialog(path);
                        // A plain path reads better in the picture than the temporary folder.
                        dlg->pathEdit()->setText(u"/home/user/文档/合同扫描件.final.pdf"_s);
                        dlg->remarkEdit()->setPlainText(u"双方盖章后的扫描件"_s);
                        return dlg;
                    }});
    list.push_back({u"tfselectclass.png"_s, [](Scene &s) -> QWidget * {
                        // A contract with links, so the picture shows ticked groups.
                        const QString id = s.db.scalar(u"SELECT CID FROM ClassRecord ORDER BY AUTOID LIMIT 1"_s)
                                               .toString();
                        return new GroupAssignDialog(s.db, id);
                    }});
    list.push_back({u"tfcontractinfo.png"_s, [](Scene &s) -> QWidget * {
                        return formOf(s.db, kBusiestContract);
                    },
                    QSize(1100, 640)});
    // The plan tab of a contract with installments settled, partly settled and due.
    list.push_back({u"tfcontractinfo-payplan.png"_s, [](Scene &s) -> QWidget * {
                        planScene(s);
                        ContractForm *form = formOf(s.db, u"SELECT ContID FROM VeskPayPlan ORDER BY ID LIMIT 1"_s);
                        auto *panel = form->findChild<PayPlanPanel *>();
                        for (auto *tabs : form->findChildren<QTabWidget *>())
                            for (int t = 0; t < tabs->count(); ++t)
                                if (panel && (tabs->widget(t) == panel || tabs->widget(t)->isAncestorOf(panel)))
                                    tabs->setCurrentIndex(t);
                        return form;
                    },
                    QSize(1100, 640)});
    // An office's own sheet as the import dialog first shows it: the columns
    // it matched, one left to choose, and a row it would refuse.
    list.push_back({u"import.png"_s, [](Scene &s) -> QWidget * {
                        const QString path = s.dir + u"/合同台账.csv"_s;
                        QFile f(path);
                        if (f.open(QIODevice::WriteOnly))
                            f.write(u"合同编号,合同名称,合同甲方,合同乙方,收付类型,合同金额,签订日期,截止日期,隶属分组,经办人\n"
                                    "HT-2024-001,办公设备采购,青杉科技有限公司,远山贸易公司,付款,\"12,800.00\",2024/3/1,2024-12-31,华东区/上海,王五\n"
                                    "HT-2024-002,软件维护服务,青杉科技有限公司,北辰软件公司,收款,36000,2024年4月2日,2025年4月1日,华东区/杭州,赵六\n"
                                    "HT-2024-003,仓库租赁,青杉科技有限公司,南湖物流公司,付款,5000,2024-13-01,2025-06-30,华北区,钱七\n"
                                    "HT-2024-004,广告投放,青杉科技有限公司,星河传媒,付款,,2024-05-20,2024-11-20,华东区/上海,孙八\n"
                                    "HT-2024-005,年度审计,青杉科技有限公司,明信会计师事务所,付款,18000,2024-06-01,2025-05-31,,周九\n"_s.toUtf8());
                        f.close();
                        auto *dlg = new ImportDialog(s.db);
                        QString error;
                        if (!dlg->openFile(path, &error))
                            std::fprintf(stderr, "vesk_shots: import: %s\n", qPrintable(error));
                        return dlg;
                    },
                    QSize(1000, 640), [](QWidget *w) {
                        // The column it did not match, left to choose.
                        if (auto *t = w->findChild<QTableWidget *>(u"grdImportMapping"_s))
                            t->scrollToBottom();
                    }});
    // An office's shared book, as a user fills in the connection.
    list.push_back({u"server-book.png"_s, [](Scene &) -> QWidget * {
                        ServerBookChoice c;
                        c.host = u"db.qingshan.local"_s;
                        c.port = u"5432"_s;
                        c.database = u"contracts"_s;
                        c.user = u"wangwu"_s;
                        c.sslMode = u"require"_s;
                        return new ServerBookDialog(c);
                    },
                    QSize(460, 330)});
    list.push_back({u"overview.png"_s, [](Scene &s) -> QWidget * {
                        planScene(s);
                        appState().settings.remindDay = 30;
                        return new OverviewWindow(s.db);
                    },
                    QSize(1000, 700)});
    // The first page of that contract's printed sheet, as the PDF shows it.
    list.push_back({u"contract-sheet-print.png"_s,
                    [](Scene &s) -> QWidget * {
                        return formOf(s.db, kBusiestContract);
                    },
                    {}, {},
                    [](QWidget *w) {
                        const std::optional<ContractSheetData> data = static_cast<ContractForm *>(w)->sheetData();
                        if (!data)
                            return QPixmap();
                        ContractSheet sheet(*data);
                        return QPixmap::fromImage(PagePrinter::firstPageImage(sheet, 96));
                    }});
    // An older (GBK) book: the drop-downs offer its dictionary all the same.
    list.push_back({u"tfcontractinfo-gbk-dropdown.png"_s,
                    [](Scene &s) -> QWidget * {
                        static Db older;
                        if (!older.isOpen())
                            older.open(olderBook(s));
                        return formOf(older, kBusiestContract);
                    },
                    QSize(1100, 640),
                    [](QWidget *w) {
                        if (auto *box = w->findChild<QComboBox *>(u"cboxContState"_s)) {
                            box->setFocus();
                            box->showPopup();
                        }
                        for (int k = 0; k < 5; ++k)
                            QApplication::processEvents(QEventLoop::AllEvents, 50);
                    },
                    [](QWidget *w) {
                        QPixmap pix = w->grab();
                        auto *box = w->findChild<QComboBox *>(u"cboxContState"_s);
                        QWidget *popup = box ? box->view()->window() : nullptr;
                        if (popup && popup != w && popup->isVisible()) {
                            QPainter p(&pix);
                            p.drawPixmap(popup->mapToGlobal(QPoint(0, 0)) - w->mapToGlobal(QPoint(0, 0)),
                                         popup->grab());
                        }
                        return pix;
                    }});
    list.push_back({u"tftradeinfo.png"_s, [](Scene &s) -> QWidget * {
                        auto *form = new PaymentForm(s.db);
                        form->openEdit(s.db.scalar(u"SELECT ID FROM Trade ORDER BY ID LIMIT 1"_s).toLongLong());
                        return form;
                    }});
    list.push_back({u"tfdict.png"_s, [](Scene &s) -> QWidget * {
                        auto *dlg = new DictionaryDialog(s.db);
                        const auto found = dlg->tree()->findItems(u"支付方式"_s, Qt::MatchExactly | Qt::MatchRecursive);
                        if (!found.isEmpty())
                            dlg->tree()->setCurrentItem(found.first());
                        return dlg;
                    }});
    list.push_back({u"tfremindday.png"_s, [](Scene &) -> QWidget * { return new RemindDayDialog; }});
    list.push_back({u"tfdaybak.png"_s, [](Scene &s) -> QWidget * { return new BackupDialog(s.db); }});
    list.push_back({u"help.png"_s, [](Scene &) -> QWidget * { return HelpWindow::showTopic(u"AttachAdd"_s); },
                    QSize(900, 600)});
    list.push_back({u"taboutbox.png"_s, [](Scene &) -> QWidget * { return new AboutBox; }});
    // Last: the skin stays on the program once chosen.
    for (const SkinStore::Item &item : SkinStore::menuItems()) {
        if (!SkinStore::isSkin(item.number))
            continue;
        list.push_back({u"main-window-skin%1.png"_s.arg(item.number), mainWindow, QSize(1100, 700),
                        [number = item.number](QWidget *w) {
                            static_cast<MainWindow *>(w)->chooseSkin(number);
                            showAllContracts(w);
                        }});
    }
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 && args.size() != 3) {
        std::fprintf(stderr, "usage: vesk_shots <output folder> [book]\n");
        return 2;
    }
    const QDir out(args.at(1));
    if (!QDir().mkpath(out.absolutePath())) {
        std::fprintf(stderr, "vesk_shots: cannot create %s\n", qPrintable(out.absolutePath()));
        return 1;
    }

    // A folder of fixed name, because the book's path shows in the pictures
    // and they should not change from run to run.
    QDir folder(QDir::tempPath() + u"/veskcont-screenshots"_s);
    folder.removeRecursively();
    if (!folder.mkpath(u"."_s)) {
        std::fprintf(stderr, "vesk_shots: cannot create %s\n", qPrintable(folder.path()));
        return 1;
    }
    struct Cleanup {
        QDir &d;
        ~Cleanup() { d.removeRecursively(); }
    } cleanup{folder};
    const QString dir = folder.path();
    AppEnv::setAppDir(dir + u"/"_s);
    localizeComponentTexts();

    Scene scene;
    scene.dir = dir;
    // A copy of the given book (the windows may write to it), else a fresh one.
    scene.book = dir + u"/合同数据库.vsk"_s;
    try {
        if (args.size() == 3) {
            if (!QFile::copy(args.at(2), scene.book)) {
                std::fprintf(stderr, "vesk_shots: cannot copy %s\n", qPrintable(args.at(2)));
                return 1;
            }
            scene.db.open(scene.book);
        } else {
            scene.db.open(scene.book, Db::Mode::ReadWriteCreate);
            createSchema(scene.db);
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "vesk_shots: %s\n", qPrintable(e.message()));
        return 1;
    }

    int failures = 0;
    for (const Shot &shot : shots()) {
        std::unique_ptr<QWidget> w(shot.make(scene));
        w->show();
        if (shot.size.isValid())
            w->resize(shot.size);
        QApplication::processEvents();
        if (shot.settle)
            shot.settle(w.get());
        const QString path = out.filePath(shot.file);
        const QPixmap picture = shot.picture ? shot.picture(w.get()) : w->grab();
        if (picture.save(path, "PNG")) {
            std::printf("%s\n", qPrintable(path));
        } else {
            std::fprintf(stderr, "vesk_shots: cannot write %s\n", qPrintable(path));
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
