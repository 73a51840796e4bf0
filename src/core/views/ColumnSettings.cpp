#include "views/ColumnSettings.h"

#include "data/Db.h"
#include "views/ViewConfig.h"

using namespace Qt::StringLiterals;

ColumnSettings::ColumnSettings(Db &db, const QString &table, Mode mode, QObject *parent)
    : QAbstractTableModel(parent), m_db(db), m_table(table), m_mode(mode)
{
}

QString ColumnSettings::caption() const { return m_mode == Mode::Grid ? u"表格设置"_s : u"查找设置"_s; }

QString ColumnSettings::flagColumn() const { return m_mode == Mode::Grid ? u"IsDisplay"_s : u"IsSeach"_s; }

void ColumnSettings::reload()
{
    const QString sql = m_mode == Mode::Grid
        ? u"SELECT ID, DisplayName, IsDisplay FROM VIEWCFG WHERE ((TableName = ?) and (IsHideDisplay = 0) and "
          "(IsHide = 0) and (IsModify = 0)) order by ViewTaxis"_s
        : u"SELECT ID, DisplayName, IsSeach FROM VIEWCFG WHERE ((TableName = ?) and (IsHideDisplay = 0) and "
          "(IsSeachView = 0) and (IsHide = 0))  order by ViewTaxis"_s;
    QList<Row> rows;
    Stmt st(m_db, sql);
    st.bind(1, m_table);
    while (st.step()) {
        Row r;
        r.id = st.int64(0);
        r.caption = st.text(1);
        r.flag = !st.isNull(2) && st.int64(2) != 0;
        r.stored = r.flag;
        rows.append(r);
    }
    beginResetModel();
    m_rows = rows;
    m_pending = -1;
    m_current = m_rows.isEmpty() ? -1 : 0;
    endResetModel();
}

void ColumnSettings::setCurrentRow(int row)
{
    if (row == m_current)
        return;
    if (m_pending >= 0 && m_pending != row)
        post();
    m_current = row;
}

void ColumnSettings::post()
{
    if (m_pending < 0)
        return;
    Row &r = m_rows[m_pending];
    m_db.exec(u"UPDATE VIEWCFG SET %1 = ? WHERE ID = ?"_s.arg(flagColumn()), {r.flag ? 1 : 0, r.id});
    r.stored = r.flag;
    m_pending = -1;
}

void ColumnSettings::cancel()
{
    if (m_pending < 0)
        return;
    const int row = m_pending;
    m_rows[row].flag = m_rows[row].stored;
    m_pending = -1;
    emit dataChanged(index(row, 1), index(row, 1));
}

void ColumnSettings::setFlag(int row, bool on)
{
    if (row < 0 || row >= m_rows.size())
        return;
    if (row != m_current)
        setCurrentRow(row);
    m_rows[row].flag = on;
    m_pending = on == m_rows[row].stored ? -1 : row;
    emit dataChanged(index(row, 1), index(row, 1));
}

QString ColumnSettings::selectAll()
{
    m_pending = -1;
    setViewFlagForAll(m_db, m_table, flagColumn(), true);
    reload();
    return m_mode == Mode::Grid ? u"请至少保留一项显示内容。不然会没有显示内容!"_s : QString();
}

QString ColumnSettings::clearAll()
{
    m_pending = -1;
    setViewFlagForAll(m_db, m_table, flagColumn(), false);
    reload();
    return m_mode == Mode::Search ? u"请至少保留一项显示内容。不然会搜索不到任何内容!"_s : QString();
}

int ColumnSettings::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int ColumnSettings::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 2; }

QVariant ColumnSettings::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const Row &r = m_rows.at(index.row());
    if (index.column() == 0) {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return r.caption;
        return QVariant();
    }
    if (role == Qt::CheckStateRole)
        return r.flag ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return QVariant();
}

QVariant ColumnSettings::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    if (section == 0)
        return u"字段名称"_s;
    return m_mode == Mode::Grid ? u"是否隐藏"_s : u"是否查找"_s;
}

Qt::ItemFlags ColumnSettings::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 1)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool ColumnSettings::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != 1 || role != Qt::CheckStateRole)
        return false;
    setFlag(index.row(), value.toInt() == Qt::Checked);
    return true;
}
