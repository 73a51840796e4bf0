#pragma once
// The advanced search filter of a list: a tree of conditions (column,
// operator, one or two values, or a list) in groups joined by 与/或/非与/非或.
// It filters the rows already loaded in a list; it never goes to the book.
//
// FilterCondition is the editable tree (what the filter builder shows and a
// .flt file holds); CompiledFilter is the same tree resolved against a list's
// columns, with every value parsed once, for evaluating many rows fast.
//
// Thread-safety: plain values. A CompiledFilter may be used from several
// threads at once.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class RowStore;

enum class FilterOperator : quint8 {
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Like,
    NotLike,
    Between,
    NotBetween,
    InList,
    NotInList,
    Yesterday,
    Today,
    Tomorrow,
    LastWeek,
    LastMonth,
    LastYear,
    ThisWeek,
    ThisMonth,
    ThisYear,
    NextWeek,
    NextMonth,
    NextYear,
    IsNull,
    IsNotNull,
    BeginsWith,
    DoesNotBeginWith,
    EndsWith,
    DoesNotEndWith,
    Contains,
    DoesNotContain,
};
constexpr int kFilterOperatorCount = 32;

// How a group joins its items: 与, 或, 非与 (not all), 非或 (none).
enum class FilterBool : quint8 { And, Or, NotAnd, NotOr };

// The value class of a column, which decides comparison and operators.
enum class FilterValueKind : quint8 { Text, Number, Date, Boolean };

// Number of values an operator takes: 0, 1, 2, or -1 for a list.
int FilterOperandCount(FilterOperator op);
// Identifier of the operator's text in ComponentTexts ("cxSFilterOperatorEqual").
QString FilterOperatorTextId(FilterOperator op);
QString FilterOperatorText(FilterOperator op);
QString FilterBoolText(FilterBool b);
// Stable names used in .flt files ("equal", "and", ...).
QString FilterOperatorKey(FilterOperator op);
std::optional<FilterOperator> FilterOperatorFromKey(const QString &key);
QString FilterBoolKey(FilterBool b);
std::optional<FilterBool> FilterBoolFromKey(const QString &key);
// The operators offered for a column of the kind, in menu order.
QList<FilterOperator> FilterOperatorsFor(FilterValueKind kind);
// Value class from a column's declared SQL type (DATE, FLOAT, INTEGER, ...).
FilterValueKind FilterKindForDeclaredType(const QString &declaredType);

// One column a filter can test.
struct FilterColumn {
    QString field;   // bound field; what conditions and .flt files name
    QString caption; // shown in the builder
    FilterValueKind kind = FilterValueKind::Text;
    int source = -1; // column index handed to the value getter; -1: position in the list
};

// One node: a condition, or a group of nodes.
struct FilterNode {
    bool isGroup = false;
    // group
    FilterBool join = FilterBool::And;
    std::vector<FilterNode> items;
    // condition
    QString field;
    FilterOperator op = FilterOperator::Equal;
    QStringList values; // numbers with "." decimals, dates "yyyy-MM-dd", booleans "1"/"0"

    static FilterNode group(FilterBool join, std::vector<FilterNode> items = {});
    static FilterNode condition(const QString &field, FilterOperator op, const QStringList &values = {});
    bool operator==(const FilterNode &o) const;
    // A group without any condition below it.
    bool isEmptyGroup() const;
};

class FilterCondition {
public:
    FilterCondition() : m_root(FilterNode::group(FilterBool::And)) { }
    explicit FilterCondition(FilterNode root);

    FilterNode &root() { return m_root; }
    const FilterNode &root() const { return m_root; }
    bool isEmpty() const { return m_root.isEmptyGroup(); }
    void clear() { m_root = FilterNode::group(FilterBool::And); }
    bool operator==(const FilterCondition &o) const { return m_root == o.m_root; }

    // "(合同名称 包含 'abc') 与 (合同总价 大于 5000)"; empty for no condition.
    QString displayText(const QList<FilterColumn> &columns) const;

    // .flt files: versioned JSON of our own.
    QByteArray toFlt() const;
    static std::optional<FilterCondition> fromFlt(const QByteArray &data, QString *error = nullptr);
    bool saveFile(const QString &path, QString *error = nullptr) const;
    static std::optional<FilterCondition> loadFile(const QString &path, QString *error = nullptr);

private:
    FilterNode m_root;
};

// A filter resolved against a list's columns. Values are parsed once; date
// operators are fixed relative to the day given to compile().
class CompiledFilter {
public:
    using ValueGetter = std::function<QVariant(int column)>;

    CompiledFilter();
    ~CompiledFilter();
    CompiledFilter(const CompiledFilter &);
    CompiledFilter &operator=(const CompiledFilter &);
    CompiledFilter(CompiledFilter &&) noexcept;
    CompiledFilter &operator=(CompiledFilter &&) noexcept;

    // Fails (nullopt, with the reason in `error`) when a condition names a
    // field not among the columns, uses an operator its column's kind does
    // not offer, or holds a value that is no number or date where one is due.
    static std::optional<CompiledFilter> compile(
        const FilterCondition &filter, const QList<FilterColumn> &columns, QDate today, QString *error = nullptr);

    // No condition: every row passes.
    bool isEmpty() const;

    // Through the value getter (NULL: an invalid QVariant).
    bool matches(const ValueGetter &get) const;
    // Straight from a row of a packed store, without building strings.
    bool matches(const RowStore &store, int row) const;

private:
    struct Data;
    std::shared_ptr<const Data> d;
};
