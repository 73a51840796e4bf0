#include "views/FilterBinding.h"

#include "app/AppEnv.h"
#include "data/BookSchema.h"
#include "data/Db.h"
#include "i18n/ComponentTexts.h"
#include "views/CompiledFilter.h"
#include "views/GridModel.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

FilterValueKind kindOfEditor(EditorKind editor, FilterValueKind declared)
{
    switch (editor) {
    case EditorKind::Date:
        return FilterValueKind::Date;
    case EditorKind::Calc:
    case EditorKind::Currency:
        return FilterValueKind::Number;
    case EditorKind::Check:
        return FilterValueKind::Boolean;
    default:
        return declared;
    }
}

QList<FilterColumn> columnsOf(const GridModel &model, const QHash<QString, FilterValueKind> &kinds)
{
    QList<FilterColumn> out;
    for (int c = 0; c < model.columnCount(); ++c) {
        const GridColumn &col = model.column(c);
        const int field = model.boundField(c);
        if (field < 0 || !col.visible || col.alwaysHidden || col.isKey || col.editor == EditorKind::Picture)
            continue;
        const FilterValueKind declared = kinds.value(col.field.toLower(), FilterValueKind::Text);
        out.append({col.field, col.caption, kindOfEditor(col.editor, declared), field});
    }
    return out;
}

// What the model's predicate holds: the filter, compiled for the fields of
// the rows it was last asked about.
struct PredicateState {
    const GridModel *model = nullptr;
    FilterCondition condition;
    QHash<QString, FilterValueKind> kinds;
    QDate today;
    QStringList fields; // shares the store's list while it is the same
    CompiledFilter compiled;
    bool usable = true;

    void recompile()
    {
        const auto f = CompiledFilter::compile(condition, columnsOf(*model, kinds), today);
        usable = f.has_value();
        compiled = f ? *f : CompiledFilter();
    }

    bool test(int sourceRow)
    {
        const RowStore &rows = model->rows();
        const QStringList &now = rows.fields();
        if (now.constData() != fields.constData()) {
            // rows of another statement: the columns may sit at other fields
            if (now != fields)
                recompile();
            fields = now;
        }
        // a filter that no longer fits the rows hides nothing
        return !usable || compiled.matches(rows, sourceRow);
    }
};

} // namespace

FilterBinding *FilterBinding::of(GridModel *model)
{
    if (!model)
        return nullptr;
    for (QObject *child : model->children()) {
        if (auto *b = qobject_cast<FilterBinding *>(child))
            return b;
    }
    return new FilterBinding(model);
}

FilterBinding::FilterBinding(GridModel *model) : QObject(model), m_model(model)
{
    connect(model, &GridModel::columnsRebuilt, this, &FilterBinding::onColumnsRebuilt);
}

GridModel *FilterBinding::model() const { return m_model; }

QHash<QString, FilterValueKind> FilterBinding::declaredKinds() const
{
    QHash<QString, FilterValueKind> kinds;
    Db *db = m_model ? m_model->database() : nullptr;
    if (!db || !db->isOpen() || m_model->tableName().isEmpty())
        return kinds;
    try {
        const QHash<QString, QString> types = tableColumnTypes(*db, m_model->tableName());
        for (auto it = types.cbegin(); it != types.cend(); ++it)
            kinds.insert(it.key(), filterKindForDeclaredType(it.value()));
    } catch (const DbError &) {
        // without declared types every column compares as text
    }
    return kinds;
}

QList<FilterColumn> FilterBinding::columns() const
{
    if (!m_model)
        return {};
    return columnsOf(*m_model, declaredKinds());
}

bool FilterBinding::apply(const FilterCondition &filter, QString *error)
{
    if (!m_model)
        return false;
    if (filter.isEmpty()) {
        clear();
        return true;
    }
    auto state = std::make_shared<PredicateState>();
    state->model = m_model;
    state->condition = filter;
    state->kinds = declaredKinds();
    state->today = AppEnv::today();
    state->fields = m_model->rows().fields();
    const auto compiled = CompiledFilter::compile(filter, columnsOf(*m_model, state->kinds), state->today, error);
    if (!compiled)
        return false;
    state->compiled = *compiled;
    m_condition = filter;
    m_model->setRowFilter([state](int sourceRow) { return state->test(sourceRow); });
    emit changed();
    return true;
}

void FilterBinding::clear()
{
    const bool had = isActive() || (m_model && m_model->hasRowFilter());
    m_condition.clear();
    if (m_model && m_model->hasRowFilter())
        m_model->setRowFilter(nullptr);
    if (had)
        emit changed();
}

QString FilterBinding::displayText() const
{
    if (!isActive())
        return componentText("scxGridFilterIsEmpty");
    return m_condition.displayText(columns());
}

void FilterBinding::onColumnsRebuilt()
{
    // the model has dropped its predicate with the old columns
    if (m_condition.isEmpty())
        return;
    m_condition.clear();
    emit changed();
}
