#pragma once
// The rows of the column settings dialog (ColumnSettingsDialog): the VIEWCFG rows of
// one table with their caption and one flag, IsDisplay ("是否隐藏", grid
// settings) or IsSeach ("是否查找", search settings). A ticked or cleared
// box is written to its row when the user moves to another row or saves;
// leaving without saving drops the change of the current row.
//
// Thread-safety: GUI thread only.

#include <QAbstractTableModel>
#include <QList>

class Db;

class ColumnSettings : public QAbstractTableModel {
    Q_OBJECT
public:
    // Which flag the dialog edits: shown in the list, or looked at by quick search.
    enum class Mode { Grid, Search };

    ColumnSettings(Db &db, const QString &table, Mode mode, QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    QString table() const { return m_table; }
    // "表格设置" or "查找设置".
    QString caption() const;
    // "IsDisplay" or "IsSeach".
    QString flagColumn() const;

    // Reads the rows again (an unwritten change is dropped). Throws DbError.
    void reload();
    // The row the user stands on; moving away writes its change.
    void setCurrentRow(int row);
    int currentRow() const { return m_current; }
    bool hasPendingChange() const { return m_pending >= 0; }
    // Writes the unwritten change, if any. Throws DbError.
    void post();
    void cancel();

    // "全选" and "清空": the flag of every row of the table, then the rows
    // read again. Returns the warning the dialog shows, empty when none.
    QString selectAll();
    QString clearAll();

    QString fieldCaption(int row) const { return m_rows.at(row).caption; }
    bool flag(int row) const { return m_rows.at(row).flag; }
    void setFlag(int row, bool on);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    struct Row {
        qint64 id = 0;
        QString caption;
        bool flag = false;
        bool stored = false;
    };
    Db &m_db;
    QString m_table;
    Mode m_mode;
    QList<Row> m_rows;
    int m_current = -1;
    int m_pending = -1;
};
