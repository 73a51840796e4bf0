#include "views/ViewConfig.h"

#include "data/Db.h"

using namespace Qt::StringLiterals;

EditorKind editorKindFromCode(int code)
{
    switch (code) {
    case 2: return EditorKind::Combo;
    case 3: return EditorKind::Date;
    case 4: return EditorKind::Calc;
    case 5: return EditorKind::Currency;
    case 6: return EditorKind::Picture;
    case 8: return EditorKind::Memo;
    case 9: return EditorKind::Check;
    case 10: return EditorKind::Time;
    default: return EditorKind::Text;
    }
}

FooterKind footerKindFromCode(int code)
{
    if (code >= 1 && code <= 5)
        return FooterKind(code);
    return FooterKind::None;
}

namespace {
const QString kKeyField = u"ID"_s;

QString withoutDots(QString s) { return s.remove(u'.'); }
} // namespace

bool hasNewBookWidths(Db &db, const QString &table)
{
    // A CASE, not a sum of comparisons: a server has no sum(boolean).
    Stmt st(db, u"SELECT count(*), sum(CASE WHEN (DisplayWidth IS NULL) OR (DisplayWidth <> ?) THEN 1 ELSE 0 END) "
                "FROM VIEWCFG WHERE (TableName = ?)"_s);
    st.bind(1, kNewBookColumnWidth);
    st.bind(2, table);
    return st.step() && st.int64(0) > 0 && (st.isNull(1) || st.int64(1) == 0);
}

QList<GridColumn> loadGridColumns(Db &db, const QString &table, const QString &suffix)
{
    Stmt st(db, u"SELECT OldFieldName, DisplayName, DisplayWidth, IsModify, DisplayFormat, IsHideDisplay, "
                "IsFooter, FKind, FFormat, ValueType FROM VIEWCFG "
                "WHERE ((TableName = ?) and (IsDisplay = 0) and (IsHide = 0)) ORDER BY ViewTaxis ASC NULLS FIRST"_s);
    st.bind(1, table);
    QList<GridColumn> out;
    bool haveKey = false;
    while (st.step()) {
        GridColumn c;
        c.field = st.text(0);
        c.id = table + withoutDots(c.field) + suffix;
        c.width = std::max(st.isNull(2) ? 0 : st.integer(2), kMinColumnWidth);
        c.caption = st.text(1);
        c.editable = !st.isNull(3) && st.int64(3) != 0;
        c.editor = editorKindFromCode(st.isNull(4) ? 1 : st.integer(4));
        c.visible = st.isNull(5) || st.int64(5) == 0;
        if (c.field == kKeyField) {
            c.isKey = true;
            haveKey = true;
        }
        if (c.field == kKeyField || c.field == u"QueryID"_s) {
            c.alwaysHidden = true;
            c.visible = false;
        }
        c.hasFooter = !st.isNull(6) && st.int64(6) != 0;
        if (c.hasFooter) {
            c.footerKind = footerKindFromCode(st.isNull(7) ? 0 : st.integer(7));
            c.footerFormat = st.text(8);
        }
        c.valueType = st.isNull(9) ? 0 : st.integer(9);
        out.append(c);
    }
    if (!haveKey) {
        GridColumn key;
        key.field = kKeyField;
        key.id = table + kKeyField + suffix;
        key.caption = u"编号"_s;
        key.isKey = true;
        key.alwaysHidden = true;
        key.visible = false;
        out.append(key);
    }
    return out;
}

bool saveColumnWidths(Db &db, const QString &table, const QList<ColumnWidth> &columns)
{
    try {
        Transaction tx(db);
        Stmt st(db, u"UPDATE VIEWCFG SET DisplayWidth = ? WHERE ((OldFieldName = ?) and (TableName = ?))"_s);
        for (const ColumnWidth &c : columns) {
            st.reset();
            st.bind(1, c.width).bind(2, c.field).bind(3, table);
            st.exec();
        }
        tx.commit();
        return true;
    } catch (const DbError &) {
        return false;
    }
}

bool saveColumnOrder(Db &db, const QString &table, const QStringList &fieldsInViewOrder)
{
    try {
        Transaction tx(db);
        Stmt st(db, u"UPDATE VIEWCFG SET ViewTaxis = ? WHERE ((OldFieldName = ?) and (TableName = ?))"_s);
        for (int i = 0; i < fieldsInViewOrder.size(); ++i) {
            st.reset();
            st.bind(1, i).bind(2, fieldsInViewOrder.at(i)).bind(3, table);
            st.exec();
        }
        tx.commit();
        return true;
    } catch (const DbError &) {
        return false;
    }
}

void setViewFlagForAll(Db &db, const QString &table, const QString &flagColumn, bool value)
{
    const QString column = realColumnName(db, u"VIEWCFG"_s, flagColumn);
    if (column.isEmpty())
        throw DbError(u"VIEWCFG 没有字段 %1"_s.arg(flagColumn), 1);
    db.exec(u"UPDATE VIEWCFG SET %1 = ? WHERE ((TableName = ?) and (IsHideDisplay = 0))"_s.arg(quoteIdentifier(column)),
            {value ? 1 : 0, table});
}

int indicatorWidthForRows(int n)
{
    // By the digits of the largest row number, so 10, 100, ... are not cut.
    if (n < 10)
        return 12;
    if (n < 100)
        return 25;
    if (n < 1000)
        return 35;
    if (n < 10000)
        return 45;
    return 55;
}

