// vesk_gen: writes a contract book full of generated, realistic-looking data
// for the benchmarks. The same options and seed always give the same book.
//
//   vesk_gen --out book.vsk [--contracts N] [--groups G] [--payments-max P]
//            [--seed S] [--big-group K] [--force]
//
// --big-group K adds one top-level group with exactly K visible descendants
// and links a fifth of the linked contracts into that subtree; its ID is
// printed on stdout as "big_group_id=<ID>".

#include "data/Db.h"
#include "data/books/Schema.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// splitmix64: small, fast and the same on every platform and library
// (std distributions are not).
class Rng {
public:
    // The whole stream follows from this one value, so the same seed always gives the same numbers
    // on every platform.
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 .. n-1
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // Both bounds are inclusive: between(90, 1095) gives any whole number from 90 to 1095.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // true with probability percent/100
    bool chance(double percent) { return static_cast<double>(next() % 1000000) < percent * 10000.0; }
    // The vector must hold at least one element. Each pick consumes exactly one draw, so the draws
    // line up the same way on every run.
    template <typename T> const T &pick(const std::vector<T> &v) { return v[static_cast<size_t>(below(int(v.size())))]; }

private:
    std::uint64_t m_state;
};

const std::vector<QString> kCompanyHeads = {
    u"华锦"_s, u"鼎盛"_s, u"中联"_s, u"恒通"_s, u"金达"_s, u"新宇"_s, u"瑞丰"_s, u"天成"_s,
    u"宏远"_s, u"博雅"_s, u"诚信"_s, u"东方"_s, u"长江"_s, u"海纳"_s, u"永泰"_s, u"嘉禾"_s,
    u"星辰"_s, u"汇通"_s, u"明德"_s, u"盛世"_s, u"华夏"_s, u"安泰"_s, u"润达"_s, u"卓越"_s,
    u"青云"_s, u"万家"_s, u"广源"_s, u"正大"_s, u"信达"_s, u"佳和"_s};
const std::vector<QString> kCompanyTrades = {
    u"科技"_s, u"建设"_s, u"贸易"_s, u"物流"_s, u"电子"_s, u"机械"_s, u"信息技术"_s, u"实业"_s,
    u"环保"_s, u"文化传媒"_s, u"医药"_s, u"能源"_s, u"建材"_s, u"食品"_s, u"咨询"_s, u"置业"_s};
const std::vector<QString> kCompanyTails = {
    u"有限公司"_s, u"有限公司"_s, u"有限公司"_s, u"股份有限公司"_s, u"集团有限公司"_s, u"有限责任公司"_s};
const std::vector<QString> kCities = {
    u"北京"_s, u"上海"_s, u"广州"_s, u"深圳"_s, u"杭州"_s, u"南京"_s, u"苏州"_s, u"成都"_s,
    u"武汉"_s, u"西安"_s, u"重庆"_s, u"天津"_s, u"长沙"_s, u"郑州"_s, u"青岛"_s, u"厦门"_s};
const std::vector<QString> kSubjects = {
    u"办公设备采购"_s, u"软件开发服务"_s, u"厂房租赁"_s, u"设备维护保养"_s, u"广告投放"_s,
    u"物业管理服务"_s, u"货物运输"_s, u"原材料供应"_s, u"装修工程施工"_s, u"管理咨询服务"_s,
    u"服务器采购"_s, u"网络布线工程"_s, u"员工培训服务"_s, u"技术转让"_s, u"产品代理销售"_s,
    u"仓储服务"_s, u"安保服务"_s, u"车辆租赁"_s, u"印刷品制作"_s, u"空调安装"_s};
const std::vector<QString> kProjectKinds = {
    u"办公楼建设项目"_s, u"信息化建设项目"_s, u"生产线改造项目"_s, u"市场推广项目"_s,
    u"仓储中心项目"_s, u"研发中心项目"_s, u"门店拓展项目"_s, u"节能改造项目"_s};
const std::vector<QString> kSurnames = {
    u"王"_s, u"李"_s, u"张"_s, u"刘"_s, u"陈"_s, u"杨"_s, u"赵"_s, u"黄"_s, u"周"_s, u"吴"_s,
    u"徐"_s, u"孙"_s, u"胡"_s, u"朱"_s, u"高"_s, u"林"_s, u"何"_s, u"郭"_s, u"马"_s, u"罗"_s};
const std::vector<QString> kGivenNames = {
    u"伟"_s, u"芳"_s, u"娜"_s, u"敏"_s, u"静"_s, u"丽"_s, u"强"_s, u"磊"_s, u"军"_s, u"洋"_s,
    u"勇"_s, u"艳"_s, u"杰"_s, u"娟"_s, u"涛"_s, u"明"_s, u"超"_s, u"秀英"_s, u"志强"_s,
    u"建华"_s, u"海燕"_s, u"文博"_s, u"晓东"_s, u"丽华"_s};
const std::vector<QString> kRemarks = {
    u"质保期一年"_s, u"分三期付款"_s, u"含税价"_s, u"需提供增值税专用发票"_s, u"按季度结算"_s,
    u"已办理盖章手续"_s, u"附技术协议一份"_s, u"续签合同"_s, u"验收合格后付尾款"_s,
    u"价格含运输及安装"_s};
const std::vector<QString> kContentOpenings = {
    u"甲方委托乙方提供%1，乙方应按照约定的质量标准和时间完成全部工作。"_s,
    u"双方经友好协商，就%1事宜达成如下协议，共同遵守。"_s,
    u"乙方向甲方提供%1，具体规格、数量及价格详见附件清单。"_s};
const std::vector<QString> kContentTerms = {
    u"合同签订后七个工作日内甲方支付合同总价的30%作为预付款。"_s,
    u"货到验收合格后三十日内支付至合同总价的90%，余款作为质保金。"_s,
    u"乙方须在交货前三日书面通知甲方。"_s,
    u"因一方违约造成损失的，由违约方承担赔偿责任。"_s,
    u"本合同一式两份，双方各执一份，具有同等法律效力。"_s,
    u"争议由双方协商解决，协商不成的提交甲方所在地人民法院诉讼解决。"_s,
    u"质保期自验收合格之日起计算。"_s};
const std::vector<QString> kFilePlaces = {
    u"档案室A柜"_s, u"档案室B柜"_s, u"财务部资料柜"_s, u"行政部档案架"_s};
const std::vector<QString> kGroupTop = {
    u"华东区"_s, u"华南区"_s, u"华北区"_s, u"西南区"_s, u"重点客户"_s, u"供应商"_s,
    u"工程类"_s, u"采购类"_s, u"销售类"_s, u"服务类"_s, u"租赁类"_s, u"政府项目"_s};
const std::vector<QString> kGroupInner = {
    u"年度合同"_s, u"框架协议"_s, u"一期工程"_s, u"二期工程"_s, u"备件采购"_s, u"运维服务"_s,
    u"长期合作"_s, u"临时采购"_s, u"分包"_s, u"补充协议"_s, u"待归档"_s, u"已归档"_s};

// Dictionary choices, as seeded by createSchema.
const std::vector<QString> kStates = {u"未开始"_s, u"执行中"_s, u"中止"_s, u"完成"_s};
const std::vector<QString> kCash = {u"现金"_s, u"电汇"_s, u"网转"_s, u"汇票"_s, u"支票"_s, u"邮政汇款"_s};
const std::vector<QString> kDepts = {u"总公司"_s, u"销售部"_s, u"营业部"_s, u"广告部"_s,
                                     u"企划部"_s, u"研发部"_s, u"财务部"_s};
const std::vector<QString> kEmployees = {u"张三"_s, u"李四"_s};
const std::vector<QString> kCheckers = {u"陈经理"_s, u"王经理"_s};

// A group at this depth is never put on the open list in makeGroups, so no group gets a child
// below depth 8.
constexpr int kMaxDepth = 8;
// With kDaySpan this covers 2016-01-01 through 2025-12-31. The 3653 days are ten years of 365 days
// plus the leap days of 2016, 2020 and 2024.
const QDate kFirstDay(2016, 1, 1);
constexpr int kDaySpan = 3653; // ten years

// These defaults hold unless an option overrides them. out has no default, and parse refuses to go
// on while it is empty.
struct Options {
    QString out;
    int contracts = 1000;
    int groups = 100;
    int paymentsMax = 5;
    quint64 seed = 1;
    int bigGroup = 0;
    bool force = false;
};

struct Group {
    qint64 id;
    qint64 pid;
    int depth;
    int sort;
    QString caption;
    // Written as-is into ClassView.RangeRefer. A default-constructed QVariant binds as SQL NULL.
    QVariant range; // RangeRefer; QVariant() is NULL
    // Marks the root and every descendant of the --big-group subtree. run uses it to split link
    // targets into the plain pool and the big pool.
    bool inBigTree = false;
    // A preorder index over the whole forest. Sorting a contract's linked groups by it puts their
    // captions in dialog order.
    int order = 0;  // position in the tree, parents before children
};

QString company(Rng &r)
{
    return r.pick(kCompanyHeads) + r.pick(kCompanyTrades) + r.pick(kCompanyTails);
}

QString person(Rng &r) { return r.pick(kSurnames) + r.pick(kGivenNames); }

QString isoDate(const QDate &d) { return d.toString(u"yyyy-MM-dd"_s); }

// Takes two draws and formats each as 16 upper-case hex digits, zero-padded. The 32 digits are
// then split 8-4-4-4-12 into GUID form.
QString guid(Rng &r)
{
    const std::uint64_t a = r.next();
    const std::uint64_t b = r.next();
    const QString hex = QStringLiteral("%1%2").arg(a, 16, 16, QLatin1Char('0')).arg(b, 16, 16, QLatin1Char('0')).toUpper();
    return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) +
           QLatin1Char('-') + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}

// Exit code 2 separates bad usage from run's exit code 1, which means a file or database failure.
[[noreturn]] void usage(const char *why)
{
    std::fprintf(stderr,
                 "vesk_gen: %s\nusage: vesk_gen --out book.vsk [--contracts N] [--groups G] "
                 "[--payments-max P] [--seed S] [--big-group K] [--force]\n",
                 why);
    std::exit(2);
}

Options parse(const QStringList &args)
{
    Options o;
    // Index 0 is the program name. The value lambda advances i past each option's argument, so the
    // loop never reads that argument as an option.
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                usage("missing value");
            return args.at(++i);
        };
        auto number = [&]() -> qint64 {
            bool ok = false;
            // toLongLong fails on empty or non-numeric text, and the next check also rejects
            // negative values. Either way the tool stops through usage.
            const qint64 n = value().toLongLong(&ok);
            if (!ok || n < 0)
                usage("not a non-negative number");
            return n;
        };
        if (a == u"--out"_s)
            o.out = value();
        else if (a == u"--contracts"_s)
            o.contracts = int(number());
        else if (a == u"--groups"_s)
            o.groups = int(number());
        else if (a == u"--payments-max"_s)
            o.paymentsMax = int(number());
        else if (a == u"--seed"_s)
            o.seed = quint64(number());
        else if (a == u"--big-group"_s)
            o.bigGroup = int(number());
        else if (a == u"--force"_s)
            o.force = true;
        else
            usage("unknown option");
    }
    if (o.out.isEmpty())
        usage("--out is required");
    return o;
}

// Random groups: a few top-level ones, the rest hung below a random earlier
// group that is not yet at the deepest level, which gives a bushy tree
// reaching depth 8 from a few thousand groups on. A few groups are hidden
// (RangeRefer NULL or 100) so the hidden-subtree paths are exercised too.
std::vector<Group> makeGroups(Rng &r, const Options &o)
{
    std::vector<Group> groups;
    groups.reserve(size_t(o.groups + o.bigGroup + 1));
    // Holds indexes into groups, not IDs. It only gets groups whose depth is below kMaxDepth.
    std::vector<size_t> open; // indexes of groups that may still get children
    // Indexed by group ID. IDs start at 1 and stay below o.groups + o.bigGroup + 2, so every
    // parent has a slot.
    std::vector<int> childCount(size_t(o.groups + o.bigGroup + 2), 0);
    int topCount = 0;
    qint64 nextId = 1;
    // Roughly 1% of groups get NULL, 1% of the rest get 100 and 1% of the rest get 50; all others
    // get 0. Each check draws only when the ones before it failed.
    auto rangeValue = [&]() -> QVariant {
        if (r.chance(1.0))
            return QVariant();
        if (r.chance(1.0))
            return 100;
        if (r.chance(1.0))
            return 50;
        return 0;
    };
    for (int i = 0; i < o.groups; ++i) {
        Group g;
        g.id = nextId++;
        // The first group is always top-level because nothing is open yet. After that, about 1% of
        // groups start a new top-level branch.
        const bool top = open.empty() || r.chance(1.0);
        if (top) {
            g.pid = 0;
            g.depth = 1;
            g.sort = ++topCount;
            // Captions repeat the top-level list with a number added. For the 13th top group with
            // 12 names, (13-1)/12+1 = 2, giving the first name followed by 2.
            g.caption = kGroupTop[size_t(topCount - 1) % kGroupTop.size()];
            if (topCount > int(kGroupTop.size()))
                g.caption += QString::number((topCount - 1) / int(kGroupTop.size()) + 1);
        } else {
            // Any open group may be the parent, whatever its depth. This random attachment is what
            // makes the tree bushy rather than a chain.
            const Group &p = groups[open[size_t(r.below(int(open.size())))]];
            g.pid = p.id;
            g.depth = p.depth + 1;
            // ClassSort counts up from 1 within each parent. So siblings keep the order in which
            // they were created.
            g.sort = ++childCount[size_t(p.id)];
            // Second-level groups are named by a year from 2016 to 2025. Deeper ones get an inner
            // name, with a city in front half the time.
            g.caption = g.depth == 2 ? QStringLiteral("%1年度").arg(2016 + r.below(10))
                                     : r.pick(kGroupInner);
            if (g.depth > 2 && r.chance(50))
                g.caption = r.pick(kCities) + g.caption;
        }
        g.range = rangeValue();
        if (g.depth < kMaxDepth)
            open.push_back(groups.size());
        groups.push_back(g);
    }
    // The subtree for the group-selection figure: every node visible,
    // ten children per node, filled level by level up to K descendants.
    if (o.bigGroup > 0) {
        // The aggregate fields are id, pid, depth, sort, caption, range and inBigTree. The root is
        // top-level, visible (range 0) and sorts after every plain top group.
        Group root{nextId++, 0, 1, ++topCount, u"集团重点项目"_s, 0, true};
        groups.push_back(root);
        std::vector<Group> level{root};
        int made = 0;
        // Fills the subtree breadth-first, ten children per node. For K = 25, the root gets 10
        // children, the first of them gets 10 more and the second gets 5, and then both loops
        // stop.
        while (made < o.bigGroup) {
            std::vector<Group> nextLevel;
            for (const Group &p : level) {
                // Nodes already at kMaxDepth get no children. This keeps the big subtree within
                // the same depth limit as the random groups.
                if (p.depth >= kMaxDepth)
                    continue;
                for (int c = 1; c <= 10 && made < o.bigGroup; ++c) {
                    Group g{nextId++, p.id, p.depth + 1, c,
                            r.pick(kCities) + r.pick(kGroupInner) + QString::number(c), 0, true};
                    groups.push_back(g);
                    nextLevel.push_back(g);
                    ++made;
                }
                if (made >= o.bigGroup)
                    break;
            }
            if (nextLevel.empty())
                break; // cannot happen with ten children per level
            level = std::move(nextLevel);
        }
    }
    // Tree order (the order of the group assignment dialog): depth first by
    // ClassSort, for the group text of each contract.
    std::vector<std::vector<size_t>> children(static_cast<size_t>(nextId));
    std::vector<size_t> tops;
    for (size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].pid == 0)
            tops.push_back(i);
        else
            children[size_t(groups[i].pid)].push_back(i);
    }
    int order = 0;
    // A recursive preorder walk that numbers every parent before its children. Top groups are
    // visited in creation order, so the big root comes last.
    std::function<void(size_t)> walk = [&](size_t i) {
        groups[i].order = order++;
        for (size_t c : children[size_t(groups[i].id)])
            walk(c);
    };
    for (size_t t : tops)
        walk(t);
    return groups;
}

int run(const Options &o)
{
    // An existing file is never overwritten without --force. Removal failures are reported rather
    // than written over.
    if (QFile::exists(o.out)) {
        if (!o.force) {
            std::fprintf(stderr, "vesk_gen: %s exists (use --force to replace it)\n", qPrintable(o.out));
            return 1;
        }
        if (!QFile::remove(o.out)) {
            std::fprintf(stderr, "vesk_gen: cannot remove %s\n", qPrintable(o.out));
            return 1;
        }
    }

    // The seed is mixed by a fixed formula, so the same --seed always starts the same sequence.
    // makeGroups must draw first, since every later draw depends on what it consumed.
    Rng r(o.seed * 0x2545F4914F6CDD1DULL + 12345);
    Db db;
    db.open(o.out, Db::Mode::ReadWriteCreate);
    // Creates the tables and seeds the dictionaries before any insert.
    createSchema(db);

    const std::vector<Group> groups = makeGroups(r, o);
    std::vector<size_t> plainGroups, bigTree;
    qint64 bigId = 0;
    // The big root itself is left out of both pools, so no contract links to it directly. Only its
    // descendants receive big-tree links.
    for (size_t i = 0; i < groups.size(); ++i) {
        if (!groups[i].inBigTree)
            plainGroups.push_back(i);
        else if (groups[i].pid == 0)
            bigId = groups[i].id;
        else
            bigTree.push_back(i);
    }

    Transaction tx(db);
    {
        // RCount is written as NULL for every group.
        Stmt ins(db, u"INSERT INTO ClassView (ID,PID,ClassSort,Caption,RCount,RangeRefer) VALUES (?,?,?,?,NULL,?)"_s);
        for (const Group &g : groups) {
            ins.bind(1, g.id).bind(2, g.pid).bind(3, g.sort).bind(4, g.caption).bind(5, g.range);
            ins.exec();
            ins.reset();
        }
    }

    Stmt contract(db, u"INSERT INTO Contract (ID,ContRegDate,ContOperator,ContName,ContTotal,ContGMoney,"
                      "ContNumber,ContState,ContProject,ContSignDate,ContType,ContBegin,ContEnd,ContAName,"
                      "ContBName,ContCName,ContAUser,ContBUser,ContCUser,ContCash,ContContent,ContMoneyType,"
                      "ContFilePath,ContCheck,ContBorrow,ContRemark,ContDept,RangeEdit,ContClassView,"
                      "ContEmployee) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"_s);
    Stmt trade(db, u"INSERT INTO Trade (ContID,TrRegDate,TrOperator,TrInvoice,TrFact,TrRemark,TrCash,"
                   "TrEmployee,TrOutDate,TrDate) VALUES (?,?,?,?,?,?,?,?,?,?)"_s);
    Stmt link(db, u"INSERT INTO ClassRecord (CLASSID,CID) VALUES (?,?)"_s);

    // The last day of the ten-year span. Contracts that ended more than a year before it are
    // treated as old when their state is picked.
    const QDate lastDay = kFirstDay.addDays(kDaySpan - 1);
    qint64 tradeCount = 0, linkCount = 0;
    for (int n = 0; n < o.contracts; ++n) {
        const QString id = guid(r);
        const QDate reg = kFirstDay.addDays(r.below(kDaySpan));
        // The signing date falls 0 to 30 days before registration and the start date 0 to 30 days
        // after signing. The end date then falls 90 to 1095 days after the start.
        const QDate sign = reg.addDays(-r.below(31));
        const QDate begin = sign.addDays(r.below(31));
        const QDate end = begin.addDays(r.between(90, 1095));
        const QString subject = r.pick(kSubjects);
        const QString aName = company(r);
        const QString bName = company(r);

        // 70% of totals are whole hundreds from 1,000 to 5,000,000. The rest have cents, from
        // 1000.00 to 5,000,000.00.
        double total = r.chance(70) ? double(r.between(10, 50000)) * 100.0
                                    : double(r.between(100000, 500000000)) / 100.0;
        // 40% have no guarantee money. The rest get 5% or 10% of the total with equal odds.
        const double gmoney = r.chance(40) ? 0.0 : total * (r.chance(50) ? 0.05 : 0.10);

        QString state;
        if (end < lastDay.addDays(-365)) {
            // An old contract is done with probability 85%. Otherwise it is in progress 60% of the
            // time (9% overall) and suspended the rest (6% overall).
            state = r.chance(85) ? u"完成"_s : r.chance(60) ? u"执行中"_s : u"中止"_s;
        } else {
            const int k = r.below(10);
            // k is 0..9: values 0-1 give not started (20%), 2-7 in progress (60%), 8 done and 9
            // suspended (10% each).
            state = k < 2 ? u"未开始"_s : k < 8 ? u"执行中"_s : k < 9 ? u"完成"_s : u"中止"_s;
        }
        const int typeRoll = r.below(100);
        const QString type = typeRoll < 45 ? u"收款"_s : typeRoll < 90 ? u"付款"_s : u"其它"_s;
        const int moneyRoll = r.below(100);
        const QString money = moneyRoll < 90 ? u"人民币"_s
                              : moneyRoll < 95 ? u"美元"_s
                              : moneyRoll < 98 ? u"欧元"_s
                                               : u"港币"_s;
        const QString employee = r.pick(kEmployees);

        QString content = r.pick(kContentOpenings).arg(subject);
        for (int t = r.between(1, 3); t > 0; --t)
            content += r.pick(kContentTerms);

        // About 0.3% of contracts get 100, about 0.2% of the rest get 150, and all others get 0.
        QVariant rangeEdit = 0;
        if (r.chance(0.3))
            rangeEdit = 100;
        else if (r.chance(0.2))
            rangeEdit = 150;

        // Group links: most contracts in one group, some in none or several;
        // a fifth of the links go into the big subtree when there is one.
        std::vector<size_t> linked;
        const int linkRoll = r.below(100);
        // 15% of contracts get no link, 60% one, 20% two and 5% three. A repeated draw is dropped,
        // so a contract can end with fewer links than rolled.
        const int links = linkRoll < 15 ? 0 : linkRoll < 75 ? 1 : linkRoll < 95 ? 2 : 3;
        for (int l = 0; l < links && !groups.empty(); ++l) {
            size_t g;
            // When there are no plain groups, every link goes into the big subtree. Otherwise
            // about 20% do.
            if (!bigTree.empty() && (plainGroups.empty() || r.chance(20)))
                g = bigTree[size_t(r.below(int(bigTree.size())))];
            else
                g = plainGroups[size_t(r.below(int(plainGroups.size())))];
            if (std::find(linked.begin(), linked.end(), g) == linked.end())
                linked.push_back(g);
        }
        // Captions are joined in tree order, not draw order. This gives the same text the group
        // assignment dialog would build.
        std::sort(linked.begin(), linked.end(),
                  [&](size_t a, size_t b) { return groups[a].order < groups[b].order; });
        QStringList captions;
        for (size_t g : linked)
            captions << groups[g].caption;

        int c = 1;
        contract.bind(c++, id);
        contract.bind(c++, isoDate(reg));
        contract.bind(c++, r.chance(90) ? u"admin"_s : person(r));
        contract.bind(c++, bName + subject + u"合同"_s);
        contract.bind(c++, total);
        contract.bind(c++, gmoney);
        // Built from the signing year and the 1-based contract index padded to six digits. The
        // 42nd contract signed in 2019 becomes HT-2019-000042.
        contract.bind(c++, QStringLiteral("HT-%1-%2").arg(sign.year()).arg(n + 1, 6, 10, QLatin1Char('0')));
        contract.bind(c++, state);
        contract.bind(c++, r.chance(80) ? QVariant(r.pick(kCities) + r.pick(kProjectKinds)) : QVariant());
        contract.bind(c++, isoDate(sign));
        contract.bind(c++, type);
        contract.bind(c++, isoDate(begin));
        contract.bind(c++, isoDate(end));
        contract.bind(c++, aName);
        contract.bind(c++, bName);
        contract.bind(c++, r.chance(10) ? QVariant(company(r)) : QVariant());
        contract.bind(c++, person(r));
        contract.bind(c++, person(r));
        contract.bind(c++, r.chance(10) ? QVariant(person(r)) : QVariant());
        contract.bind(c++, r.pick(kCash));
        contract.bind(c++, content);
        contract.bind(c++, money);
        // One of the filing places, followed by a floor from 1 to 6.
        contract.bind(c++, QStringLiteral("%1%2层").arg(r.pick(kFilePlaces)).arg(r.between(1, 6)));
        contract.bind(c++, r.pick(kCheckers));
        contract.bind(c++, r.chance(5) ? QVariant(u"已借出-"_s + person(r)) : QVariant());
        contract.bind(c++, r.chance(30) ? QVariant(r.pick(kRemarks)) : QVariant());
        contract.bind(c++, r.pick(kDepts));
        contract.bind(c++, rangeEdit);
        // The contract's groups in tree order, joined with a slash. A contract with no links gets
        // an empty string.
        contract.bind(c++, captions.join(QLatin1Char('/')));
        contract.bind(c++, employee);
        contract.exec();
        contract.reset();

        for (size_t g : linked) {
            link.bind(1, groups[g].id).bind(2, id);
            link.exec();
            link.reset();
            ++linkCount;
        }

        // From 0 to --payments-max payments per contract. A maximum of 0 takes no draw at all.
        const int payments = o.paymentsMax > 0 ? r.below(o.paymentsMax + 1) : 0;
        // Kept at least 1 so that below() always gets a positive bound. The payment date falls
        // inside the contract's term.
        const int span = std::max<qint64>(1, begin.daysTo(end));
        for (int p = 0; p < payments; ++p) {
            const QDate outDate = begin.addDays(r.below(int(span)));
            const QDate paid = outDate.addDays(r.below(20));
            // Each payment is an equal share rounded to cents, at least 0.01. A total of 1000
            // split three ways gives 333.33 each.
            const double invoice = std::max(0.01, double(qRound64(total / payments * 100.0)) / 100.0);
            // 15% of payments are short at 90% of the invoice, rounded to cents. For 333.33 that
            // is qRound64(29999.7) = 30000, giving 300.00.
            const double fact = r.chance(85) ? invoice : double(qRound64(invoice * 90.0)) / 100.0;
            // Payment dates written by the payment form carry the time of day.
            const QString paidText = r.chance(50)
                ? isoDate(paid)
                : QStringLiteral("%1 %2:%3:%4").arg(isoDate(paid))
                      .arg(r.between(8, 18), 2, 10, QLatin1Char('0'))
                      .arg(r.below(60), 2, 10, QLatin1Char('0'))
                      .arg(r.below(60), 2, 10, QLatin1Char('0'));
            int t = 1;
            trade.bind(t++, id);
            // Registered 0 to 2 days after the payment date.
            trade.bind(t++, isoDate(paid.addDays(r.below(3))));
            trade.bind(t++, u"admin"_s);
            trade.bind(t++, invoice);
            trade.bind(t++, fact);
            trade.bind(t++, QStringLiteral("第%1期款").arg(p + 1));
            trade.bind(t++, r.pick(kCash));
            trade.bind(t++, employee);
            trade.bind(t++, isoDate(outDate));
            trade.bind(t++, paidText);
            trade.exec();
            trade.reset();
            ++tradeCount;
        }
    }
    tx.commit();

    // Only the big group's ID goes to stdout, so a script can read it. The summary line goes to
    // stderr.
    if (o.bigGroup > 0)
        std::printf("big_group_id=%lld\n", static_cast<long long>(bigId));
    std::fprintf(stderr, "vesk_gen: %s: %d contracts, %lld payments, %zu groups, %lld links\n",
                 qPrintable(o.out), o.contracts, static_cast<long long>(tradeCount), groups.size(),
                 static_cast<long long>(linkCount));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // parse exits with code 2 on bad options before any file is touched. Database errors thrown by
    // run are reported and give exit code 1.
    const Options o = parse(app.arguments());
    try {
        return run(o);
    } catch (const DbError &e) {
        std::fprintf(stderr, "vesk_gen: %s\n", qPrintable(e.message()));
        return 1;
    }
}
