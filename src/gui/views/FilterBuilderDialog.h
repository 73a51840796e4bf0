#pragma once
// The filter builder ("过滤器创建器") of the contract list and the payment
// lists: conditions of column, operator and values in nested groups joined
// by 与/或/非与/非或. "运用" applies without closing, "确定" applies and closes,
// "取消" closes (a filter already applied stays). "打开..." and "另存为..."
// read and write .flt files. Every text comes from ComponentTexts.
//
// Widgets (object names): the rows live in `scrFilter`; a group row
// `rowGroup` holds `btnRoot` (the root only) or `btnRow`, then `btnJoin` and
// `lblGroup`; a condition row `rowCondition` holds `btnRow`, `cboxColumn`,
// `cboxOperator` and the value editors `edtValue1`, `edtValue2` (line or date
// edits), `edtValues` (a list, items separated by ";") or `chkValue1`.
// Below: `btnAddCondition`, `btnOpen`, `btnSave`, `btnOK`, `btnCancel`,
// `btnApply`. GUI thread only.

#include "views/FilterCondition.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class FilterBinding;
class GridModel;
class QPushButton;
class QScrollArea;
class QWidget;

class FilterBuilderDialog : public QDialog {
    Q_OBJECT
public:
    // Applying returns false with the reason when the filter cannot be used.
    using Applier = std::function<bool(const FilterCondition &, QString *error)>;

    // Over a list's filter: starts with the filter in force, applies to it.
    explicit FilterBuilderDialog(FilterBinding *binding, QWidget *parent = nullptr);
    FilterBuilderDialog(const QList<FilterColumn> &columns, const FilterCondition &filter, QWidget *parent = nullptr);

    void setApplier(Applier applier) { m_applier = std::move(applier); }

    const FilterCondition &filter() const { return m_filter; }
    void setFilter(const FilterCondition &filter);
    const QList<FilterColumn> &columns() const { return m_columns; }

    // Editing by node path (indices from the root group), as the row menus do.
    void addCondition(const QList<int> &groupPath);
    void addGroup(const QList<int> &groupPath);
    void removeRow(const QList<int> &path);
    void clearAll();
    void setJoin(const QList<int> &groupPath, FilterBool join);

    // Folder the open and save dialogs start in.
    void setFileFolder(const QString &folder) { m_folder = folder; }

public slots:
    // "运用": true when the filter was applied.
    bool applyFilter();
    void openFilterFile();
    void saveFilterFile();

signals:
    void applied(const FilterCondition &filter);

private:
    void build();
    void rebuildRows();
    void addRows(QWidget *content, const FilterNode &node, const QList<int> &path, int depth);
    QWidget *groupRow(const FilterNode &node, const QList<int> &path, int depth);
    QWidget *conditionRow(const FilterNode &node, const QList<int> &path, int depth);
    void addValueEditors(QWidget *row, const FilterNode &node, const QList<int> &path);
    FilterNode *nodeAt(const QList<int> &path);
    const FilterColumn *columnOf(const QString &field) const;
    FilterNode newCondition() const;
    static QStringList defaultValues(FilterValueKind kind, FilterOperator op, const QStringList &keep);
    void setField(const QList<int> &path, int columnIndex);
    void setOperator(const QList<int> &path, FilterOperator op);
    void warn(const QString &text);

    QList<FilterColumn> m_columns;
    FilterCondition m_filter;
    Applier m_applier;
    QString m_folder;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_content;
};

// "高级查询" of a list: opens the builder over the list model's filter.
void showFilterBuilder(GridModel *model, QWidget *parent);
