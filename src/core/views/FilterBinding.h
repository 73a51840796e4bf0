#pragma once
// The advanced search filter of one list: keeps the filter the user built
// for a GridModel and hands the model a row predicate that tests the packed
// rows directly. The filter stays over reloads of the list (it is tested
// again on the new rows) until it is changed, cleared, or the model's
// columns are rebuilt.
//
// One binding per model, a child of it: FilterBinding::of(model).
// Thread-safety: GUI thread only.

#include "views/FilterCondition.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class GridModel;

class FilterBinding : public QObject {
    Q_OBJECT
public:
    // The binding of a model, made on first use.
    static FilterBinding *of(GridModel *model);

    GridModel *model() const;
    const FilterCondition &condition() const { return m_condition; }
    bool isActive() const { return !m_condition.isEmpty(); }

    // The columns the builder offers: the model's visible columns bound to a
    // loaded field (no key, no picture), with the value class from the
    // table's declared column types.
    QList<FilterColumn> columns() const;

    // Applies a filter to the loaded rows; an empty one removes it. On a
    // condition that cannot be compiled nothing changes and `error` says why.
    bool apply(const FilterCondition &filter, QString *error = nullptr);
    void clear();

    // "(合同名称 包含 'x') 与 ..." or "无筛选" without a filter.
    QString displayText() const;

signals:
    void changed();

private:
    explicit FilterBinding(GridModel *model);
    void onColumnsRebuilt();
    QHash<QString, FilterValueKind> declaredKinds() const;

    QPointer<GridModel> m_model;
    FilterCondition m_condition;
};
