#include "data/BookTables.h"

#include "data/books/Schema.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
const QStringList kTables = {
    u"CREATE TABLE [Attachment] ([ID] INTEGER  PRIMARY KEY AUTOINCREMENT NULL,[ContID] NVARCHAR(50)  NULL,[AttCreateDate] DATE  NULL,[AttTitle] NVARCHAR(250)  NULL, [AttExName] NVARCHAR(250)  NULL,[AttRemark] NVARCHAR(250)  NULL,[AttFileSize] NVARCHAR(250)  NULL,[AttAttach] BLOB  NULL,[AttName] NVARCHAR(250)  NULL,[AttMode] INTEGER  NULL,[AttRangeRefer] INTEGER  NULL);"_s,
    u"CREATE TABLE [DBVer] ([VerNumber] INTEGER  NOT NULL PRIMARY KEY);"_s,
    u"CREATE TABLE [SysUser] ([ID] INTEGER  PRIMARY KEY AUTOINCREMENT NULL,[Name] NVARCHAR(100)  NULL,[Pword] NVARCHAR(100)  NULL,[Phint] NVARCHAR(100)  NULL);"_s,
    u"CREATE TABLE [Contract] ([ID] NVARCHAR (50) NOT NULL  primary key,[ContRegDate] DATE NULL ,[ContOperator] NVARCHAR (100)  NULL ,[ContName] NVARCHAR (200)  NULL ,[ContTotal] FLOAT NULL ,[ContGMoney] FLOAT NULL ,[ContNumber] NVARCHAR (100)  NULL ,[ContState] NVARCHAR (50)  NULL ,[ContProject] NVARCHAR (100)  NULL ,[ContSignDate] DATE NULL ,[ContType] NVARCHAR (100)  NULL ,[ContBegin] DATE NULL ,[ContEnd] DATE NULL ,[ContAName] NVARCHAR (100)  NULL ,[ContBName] NVARCHAR (100)  NULL ,[ContCName] NVARCHAR (100)  NULL ,[ContAUser] NVARCHAR (100)  NULL ,[ContBUser] NVARCHAR (100)  NULL ,[ContCUser] NVARCHAR (100)  NULL ,[ContCash] NVARCHAR (100)  NULL ,[ContContent] TEXT  NULL ,[ContMoneyType] NVARCHAR (100)  NULL ,[ContItem1] NVARCHAR (200)  NULL ,[ContItem2] NVARCHAR (200)  NULL ,[ContItem3] NVARCHAR (200)  NULL ,[ContItem4] NVARCHAR (200)  NULL ,[ContFile] BOLB NULL ,[ContFilePath] NVARCHAR (200) NULL ,[ContCheck] NVARCHAR (50) NULL ,[ContBorrow] NVARCHAR (100) NULL ,[ContRemark] NVARCHAR (250)  NULL ,[ContDept] NVARCHAR (100)  NULL ,[RangeEdit] INTEGER NULL ,[ContClassView] NVARCHAR (150)  NULL ,[ContEmployee] NVARCHAR (100)  NULL)"_s,
    u"CREATE TABLE [Trade] ([ID] INTEGER  PRIMARY KEY AUTOINCREMENT NULL,[ContID] NVARCHAR (50)  NULL ,[TrRegDate] DATE NULL ,[TrOperator] NVARCHAR (100)  NULL ,[TrInvoice] FLOAT NULL ,[TrFact] FLOAT NULL ,[TrRemark] NVARCHAR (250)  NULL ,[TrCash] NVARCHAR (100)  NULL ,[TrEmployee] NVARCHAR (50) NULL ,[TrOutDate] DATE NULL ,[TrDate] DATE NULL )"_s,
    u"CREATE TABLE [ClassRecord] ([AUTOID] INTEGER  PRIMARY KEY AUTOINCREMENT NULL,[CLASSID] INTEGER NULL ,[CID] NVARCHAR (50)  NULL)"_s,
    u"CREATE TABLE [ClassView] ([ID] INTEGER NOT NULL  primary key,[PID] INTEGER NULL ,[ClassSort] INTEGER NULL ,[Caption] NVARCHAR (250)  NULL ,[RCount] INTEGER NULL ,[RangeRefer] INTEGER NULL ,[ImageIndex] INTEGER NULL )"_s,
    u"CREATE TABLE [VIEWCFG] ([ID] INTEGER  PRIMARY KEY AUTOINCREMENT NULL,[TableName] NVARCHAR (50)  NULL ,[OldFieldName] NVARCHAR (100)  NULL ,[DisplayName] NVARCHAR (100)  NULL ,[DefaultDisplayName] NVARCHAR (100) NULL ,[FFormat] NVARCHAR (100)  NULL ,[ValueType] INTEGER NULL ,[DisplayFormat] INTEGER NULL ,[ViewTaxis] INTEGER NULL ,[OrderTaxis] INTEGER NULL ,[IsSeach] BOOLEAN NULL ,[SeachTaxis] INTEGER NULL ,[IsSeachView] BOOLEAN NULL ,[IsDisplay] BOOLEAN NULL ,[DisplayMinWidth] INTEGER NULL ,[DisplayWidth] INTEGER NULL ,[DisplayTaxis] INTEGER NULL ,[IsModify] BOOLEAN NULL ,[IsFooter] BOOLEAN NULL ,[FKind] INTEGER NULL ,[IsHideDisplay] BOOLEAN NULL ,[IsHide] BOOLEAN NULL )"_s,
    u"CREATE TABLE [DICT] ([ID] INTEGER  PRIMARY KEY AUTOINCREMENT NULL,[Taxis] INTEGER NULL ,[SortName] NVARCHAR (100)  NULL,[SortSmName] NVARCHAR (100)  NULL,[Content] NVARCHAR (100)  NULL)"_s,
};

struct DictSeed { const char16_t *list; const char16_t *content; };
const DictSeed kDict[] = {
    {u"执行情况", u"未开始"},
    {u"执行情况", u"执行中"},
    {u"执行情况", u"中止"},
    {u"执行情况", u"完成"},
    {u"收付类型", u"收款"},
    {u"收付类型", u"付款"},
    {u"收付类型", u"其它"},
    {u"币种", u"人民币"},
    {u"币种", u"美元"},
    {u"币种", u"欧元"},
    {u"币种", u"港币"},
    {u"支付方式", u"现金"},
    {u"支付方式", u"电汇"},
    {u"支付方式", u"网转"},
    {u"支付方式", u"汇票"},
    {u"支付方式", u"支票"},
    {u"支付方式", u"邮政汇款"},
    {u"责任部门", u"总公司"},
    {u"责任部门", u"销售部"},
    {u"责任部门", u"营业部"},
    {u"责任部门", u"广告部"},
    {u"责任部门", u"企划部"},
    {u"责任部门", u"研发部"},
    {u"责任部门", u"财务部"},
    {u"业务员", u"张三"},
    {u"业务员", u"李四"},
    {u"合同审核人", u"陈经理"},
    {u"合同审核人", u"王经理"},
};

enum Kind { Plain, Count, Money };
struct ViewSeed { const char16_t *table; const char16_t *field; const char16_t *caption; Kind kind; };
const ViewSeed kView[] = {
    {u"Contract", u"ContName", u"合同名称", Count},
    {u"Contract", u"ContNumber", u"合同编号", Plain},
    {u"Contract", u"ContAName", u"合同甲方", Plain},
    {u"Contract", u"ContBName", u"合同乙方", Plain},
    {u"Contract", u"ContAUser", u"甲方责任人", Plain},
    {u"Contract", u"ContBUser", u"乙方责任人", Plain},
    {u"Contract", u"ContProject", u"所属项目", Plain},
    {u"Contract", u"ContType", u"收付类型", Plain},
    {u"Contract", u"ContCash", u"支付方式", Plain},
    {u"Contract", u"ContMoneyType", u"币种", Plain},
    {u"Contract", u"ContEmployee", u"业务员", Plain},
    {u"Contract", u"ContDept", u"责任部门", Plain},
    {u"Contract", u"ContTotal", u"合同总价", Money},
    {u"Contract", u"ContGMoney", u"质保金额", Money},
    {u"Contract", u"ContContent", u"合同内容", Plain},
    {u"Contract", u"ContRemark", u"合同备注", Plain},
    {u"Contract", u"ContRegDate", u"登记日期", Plain},
    {u"Contract", u"ContSignDate", u"签订日期", Plain},
    {u"Contract", u"ContBegin", u"开始日期", Plain},
    {u"Contract", u"ContEnd", u"截止日期", Plain},
    {u"Contract", u"ContOperator", u"操作员", Plain},
    {u"Contract", u"ContState", u"执行情况", Plain},
    {u"Contract", u"ContClassView", u"隶属分组", Plain},
    {u"Contract", u"ContCName", u"合同丙方", Plain},
    {u"Contract", u"ContCUser", u"丙方责任人", Plain},
    {u"Contract", u"ContCheck", u"合同审核人", Plain},
    {u"Contract", u"ContBorrow", u"借阅标记", Plain},
    {u"Contract", u"ContFilePath", u"保存位置", Plain},
    {u"Trade", u"TrRegDate", u"登记日期", Count},
    {u"Trade", u"TrInvoice", u"发票金额", Money},
    {u"Trade", u"TrFact", u"实收(付)金额", Money},
    {u"Trade", u"TrRemark", u"备注", Plain},
    {u"Trade", u"TrCash", u"支付方式", Plain},
    {u"Trade", u"TrDate", u"实收(付)日期", Plain},
    {u"Trade", u"TrOutDate", u"开票日期", Plain},
    {u"Trade", u"TrEmployee", u"业务员", Plain},
    {u"Attachment", u"AttTitle", u"标题", Plain},
    {u"Attachment", u"AttName", u"文件名", Plain},
    {u"Attachment", u"AttRemark", u"备注", Plain},
    {u"Attachment", u"AttCreateDate", u"创建日期", Plain},
    {u"Attachment", u"AttFileSize", u"大小", Plain},
    {u"Attachment", u"AttExName", u"类型", Plain},
};
} // namespace

const QStringList &bookTableStatements() { return kTables; }

QList<SeedInsert> bookSeedInserts()
{
    SeedInsert version{u"INSERT INTO DBVer (VerNumber) VALUES(?)"_s, {{kBookVersion}}};

    SeedInsert dict{u"INSERT INTO DICT (SortName,SortSmName,Content,Taxis) VALUES(?,?,?,0)"_s, {}};
    for (const DictSeed &row : kDict)
        dict.rows.append(QVariantList{u"合同页面"_s, QString::fromUtf16(row.list), QString::fromUtf16(row.content)});

    SeedInsert view{u"INSERT INTO VIEWCFG (TableName,OldFieldName,DisplayName,DefaultDisplayName,"
                    "FFormat,IsFooter,FKind,IsSeachView,ValueType,DisplayFormat,IsDisplay,"
                    "IsSeach,IsModify,IsHideDisplay,IsHide,SeachTaxis,DisplayWidth,ViewTaxis) "
                    "VALUES(?,?,?,?,?,?,?,0,?,?,0,0,0,0,0,0,60,0)"_s,
                    {}};
    for (const ViewSeed &row : kView) {
        const QString caption = QString::fromUtf16(row.caption);
        const bool money = row.kind == Money;
        view.rows.append(QVariantList{QString::fromUtf16(row.table), QString::fromUtf16(row.field), caption, caption,
                                      money ? u"￥,0.00;￥-,0.00"_s : u""_s, row.kind == Plain ? 0 : 1,
                                      row.kind == Plain ? 0 : (money ? 1 : 4), money ? 4 : 1, money ? 5 : 1});
    }
    return {version, dict, view};
}

const QList<OwnBookTable> &ownBookTables()
{
    static const QList<OwnBookTable> tables = {
        {u"VeskPayPlan"_s,
            u"CREATE TABLE IF NOT EXISTS VeskPayPlan (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
            "ContID NVARCHAR(50) NOT NULL, PlanDate DATE, PlanAmount FLOAT, PlanRemark NVARCHAR(250))"_s,
            {u"CREATE INDEX IF NOT EXISTS idxVeskPayPlanContID ON VeskPayPlan(ContID)"_s}},
        // What the clients of a shared book agree on through the book itself
        // (the day of the last automatic backup), one value per name.
        {u"VeskBookState"_s,
            u"CREATE TABLE IF NOT EXISTS VeskBookState (Name NVARCHAR(50) NOT NULL PRIMARY KEY, "
            "Value NVARCHAR(250))"_s,
            {}},
    };
    return tables;
}

const OwnBookTable *ownBookTable(const QString &name)
{
    for (const OwnBookTable &t : ownBookTables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QStringList bookTableNames()
{
    static const QRegularExpression name(u"^CREATE TABLE \\[(\\w+)\\]"_s);
    QStringList names;
    for (const QString &sql : kTables)
        names << name.match(sql).captured(1);
    return names;
}

QHash<QString, QString> bookDeclaredTypes(const QString &table)
{
    static const QRegularExpression head(u"^CREATE TABLE \\[(\\w+)\\]"_s);
    static const QRegularExpression column(u"\\[(\\w+)\\]\\s*([A-Za-z]+(?:\\s*\\(\\s*\\d+\\s*\\))?)"_s);
    QHash<QString, QString> types;
    for (const QString &sql : kTables) {
        if (head.match(sql).captured(1).compare(table, Qt::CaseInsensitive) != 0)
            continue;
        for (const QRegularExpressionMatch &m : column.globalMatch(sql))
            types.insert(m.captured(1).toLower(), m.captured(2));
    }
    return types;
}

QString bookName(const QString &folded)
{
    static const QHash<QString, QString> names = [] {
        static const QRegularExpression bracketed(u"\\[(\\w+)\\]"_s);
        QHash<QString, QString> out;
        for (const QString &sql : kTables)
            for (const QRegularExpressionMatch &m : bracketed.globalMatch(sql))
                out.insert(m.captured(1).toLower(), m.captured(1));
        return out;
    }();
    return names.value(folded.toLower(), folded);
}

QString defaultViewCaption(const QString &table, const QString &field)
{
    for (const ViewSeed &row : kView)
        if (table == QStringView(row.table) && field == QStringView(row.field))
            return QString::fromUtf16(row.caption);
    return QString();
}

QStringList defaultViewFields(const QString &table)
{
    QStringList fields;
    for (const ViewSeed &row : kView)
        if (table == QStringView(row.table))
            fields << QString::fromUtf16(row.field);
    return fields;
}
