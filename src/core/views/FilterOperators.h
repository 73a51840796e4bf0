#pragma once
// The operators of the advanced search filter and the words joining its
// groups: their texts, their names in .flt files, and which column kinds
// offer them.
//
// Thread-safety: pure functions, any thread.

#include <QList>
#include <QString>

#include <optional>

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
int filterOperandCount(FilterOperator op);
// identifier of the operator's text in ComponentTexts ("cxSFilterOperatorEqual").
QString filterOperatorTextId(FilterOperator op);
QString filterOperatorText(FilterOperator op);
QString filterBoolText(FilterBool b);
// Stable names used in .flt files ("equal", "and", ...).
QString filterOperatorKey(FilterOperator op);
std::optional<FilterOperator> filterOperatorFromKey(const QString &key);
QString filterBoolKey(FilterBool b);
std::optional<FilterBool> filterBoolFromKey(const QString &key);
// The operators offered for a column of the kind, in menu order.
QList<FilterOperator> filterOperatorsFor(FilterValueKind kind);
// Value class from a column's declared SQL type (DATE, FLOAT, INTEGER, ...).
FilterValueKind filterKindForDeclaredType(const QString &declaredType);

// The positive operator a negated one inverts; *negate tells whether it was negated.
FilterOperator positiveFilterOperator(FilterOperator op, bool *negate);
// Yesterday ... NextYear: the operators that test a span of days.
bool isDateFilterOperator(FilterOperator op);
