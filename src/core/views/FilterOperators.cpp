/*
 * Tables for the filter operators and the join words: each operator's .flt key, text id and
 * operand count, and each join's key and text id. Lookups by enum index straight into the arrays,
 * so each table's rows must follow the enum order in the header. Lookups by key run the other way,
 * as a linear scan. The file also lists the operators each value kind offers, maps declared SQL
 * types to value kinds, and pairs each negated operator with its positive form.
 */
#include "views/FilterOperators.h"

#include "i18n/ComponentTexts.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

// operands is 0, 1 or 2 values, or -1 for a list of any length.
struct OperatorInfo {
    FilterOperator op;
    const char *key;
    const char *textId;
    int operands;
};

// Indexed by the enum's value.
constexpr std::array<OperatorInfo, kFilterOperatorCount> kOperators = {{
    {FilterOperator::Equal, "equal", "cxSFilterOperatorEqual", 1},
    {FilterOperator::NotEqual, "notEqual", "cxSFilterOperatorNotEqual", 1},
    {FilterOperator::Less, "less", "cxSFilterOperatorLess", 1},
    {FilterOperator::LessEqual, "lessEqual", "cxSFilterOperatorLessEqual", 1},
    {FilterOperator::Greater, "greater", "cxSFilterOperatorGreater", 1},
    {FilterOperator::GreaterEqual, "greaterEqual", "cxSFilterOperatorGreaterEqual", 1},
    {FilterOperator::Like, "like", "cxSFilterOperatorLike", 1},
    {FilterOperator::NotLike, "notLike", "cxSFilterOperatorNotLike", 1},
    {FilterOperator::Between, "between", "cxSFilterOperatorBetween", 2},
    {FilterOperator::NotBetween, "notBetween", "cxSFilterOperatorNotBetween", 2},
    {FilterOperator::InList, "inList", "cxSFilterOperatorInList", -1},
    {FilterOperator::NotInList, "notInList", "cxSFilterOperatorNotInList", -1},
    {FilterOperator::Yesterday, "yesterday", "cxSFilterOperatorYesterday", 0},
    {FilterOperator::Today, "today", "cxSFilterOperatorToday", 0},
    {FilterOperator::Tomorrow, "tomorrow", "cxSFilterOperatorTomorrow", 0},
    {FilterOperator::LastWeek, "lastWeek", "cxSFilterOperatorLastWeek", 0},
    {FilterOperator::LastMonth, "lastMonth", "cxSFilterOperatorLastMonth", 0},
    {FilterOperator::LastYear, "lastYear", "cxSFilterOperatorLastYear", 0},
    {FilterOperator::ThisWeek, "thisWeek", "cxSFilterOperatorThisWeek", 0},
    {FilterOperator::ThisMonth, "thisMonth", "cxSFilterOperatorThisMonth", 0},
    {FilterOperator::ThisYear, "thisYear", "cxSFilterOperatorThisYear", 0},
    {FilterOperator::NextWeek, "nextWeek", "cxSFilterOperatorNextWeek", 0},
    {FilterOperator::NextMonth, "nextMonth", "cxSFilterOperatorNextMonth", 0},
    {FilterOperator::NextYear, "nextYear", "cxSFilterOperatorNextYear", 0},
    {FilterOperator::IsNull, "isNull", "cxSFilterOperatorIsNull", 0},
    {FilterOperator::IsNotNull, "isNotNull", "cxSFilterOperatorIsNotNull", 0},
    {FilterOperator::BeginsWith, "beginsWith", "cxSFilterOperatorBeginsWith", 1},
    {FilterOperator::DoesNotBeginWith, "doesNotBeginWith", "cxSFilterOperatorDoesNotBeginWith", 1},
    {FilterOperator::EndsWith, "endsWith", "cxSFilterOperatorEndsWith", 1},
    {FilterOperator::DoesNotEndWith, "doesNotEndWith", "cxSFilterOperatorDoesNotEndWith", 1},
    {FilterOperator::Contains, "contains", "cxSFilterOperatorContains", 1},
    {FilterOperator::DoesNotContain, "doesNotContain", "cxSFilterOperatorDoesNotContain", 1},
}};

// Indexes by the enum's numeric value, so row i must describe the operator whose value is i.
// Reordering either the enum or the table would swap keys and texts.
const OperatorInfo &info(FilterOperator op) { return kOperators[size_t(op)]; }

struct BoolInfo {
    const char *key;
    const char *textId;
};
// Indexed by FilterBool's value in the order And, Or, NotAnd, NotOr. filterBoolFromKey converts a
// row position back into the enum.
constexpr std::array<BoolInfo, 4> kBools = {{
    {"and", "cxSFilterBoolOperatorAnd"},
    {"or", "cxSFilterBoolOperatorOr"},
    {"notAnd", "cxSFilterBoolOperatorNotAnd"},
    {"notOr", "cxSFilterBoolOperatorNotOr"},
}};
} // namespace

// The positive operator a negated one inverts.
FilterOperator positiveFilterOperator(FilterOperator op, bool *negate)
{
    *negate = true;
    // negate starts true and is cleared only in the default branch. DoesNotContain gives Contains
    // with negate true. Less gives Less with negate false, since it has no negated form here.
    switch (op) {
    case FilterOperator::NotEqual:
        return FilterOperator::Equal;
    case FilterOperator::NotLike:
        return FilterOperator::Like;
    case FilterOperator::NotBetween:
        return FilterOperator::Between;
    case FilterOperator::NotInList:
        return FilterOperator::InList;
    case FilterOperator::IsNotNull:
        return FilterOperator::IsNull;
    case FilterOperator::DoesNotBeginWith:
        return FilterOperator::BeginsWith;
    case FilterOperator::DoesNotEndWith:
        return FilterOperator::EndsWith;
    case FilterOperator::DoesNotContain:
        return FilterOperator::Contains;
    default:
        *negate = false;
        return op;
    }
}

// Relies on the twelve day-span operators sitting together in the enum, from Yesterday to
// NextYear.
bool isDateFilterOperator(FilterOperator op) { return op >= FilterOperator::Yesterday && op <= FilterOperator::NextYear; }

// ---- operator tables ----

int filterOperandCount(FilterOperator op) { return info(op).operands; }
// The raw id as Latin-1; filterOperatorText below translates it through componentText.
QString filterOperatorTextId(FilterOperator op) { return QString::fromLatin1(info(op).textId); }
QString filterOperatorText(FilterOperator op) { return componentText(info(op).textId); }
QString filterBoolText(FilterBool b) { return componentText(kBools[size_t(b)].textId); }
QString filterOperatorKey(FilterOperator op) { return QString::fromLatin1(info(op).key); }
QString filterBoolKey(FilterBool b) { return QString::fromLatin1(kBools[size_t(b)].key); }

// An exact, case-sensitive match against each row's key. An unknown key gives nullopt, which
// nodeFromJson reports as a bad condition.
std::optional<FilterOperator> filterOperatorFromKey(const QString &key)
{
    for (const OperatorInfo &i : kOperators) {
        if (key == QLatin1StringView(i.key))
            return i.op;
    }
    return std::nullopt;
}

std::optional<FilterBool> filterBoolFromKey(const QString &key)
{
    for (size_t i = 0; i < kBools.size(); ++i) {
        if (key == QLatin1StringView(kBools[i].key))
            return FilterBool(i);
    }
    return std::nullopt;
}

// Text, Number and Date all start with the ten comparison operators. Text adds the pattern,
// prefix, suffix and contains tests. Number adds only the null tests. Date adds the day spans,
// grouped by week, month and year rather than in enum order. Boolean offers only equality and the
// null tests. The empty list is reached only for a value outside the enum.
QList<FilterOperator> filterOperatorsFor(FilterValueKind kind)
{
    using O = FilterOperator;
    const QList<O> compare{O::Equal, O::NotEqual, O::Less, O::LessEqual, O::Greater, O::GreaterEqual, O::Between,
        O::NotBetween, O::InList, O::NotInList};
    switch (kind) {
    case FilterValueKind::Text:
        return compare
            + QList<O>{O::Like, O::NotLike, O::BeginsWith, O::DoesNotBeginWith, O::EndsWith, O::DoesNotEndWith,
                O::Contains, O::DoesNotContain, O::IsNull, O::IsNotNull};
    case FilterValueKind::Number:
        return compare + QList<O>{O::IsNull, O::IsNotNull};
    case FilterValueKind::Date:
        return compare
            + QList<O>{O::Yesterday, O::Today, O::Tomorrow, O::LastWeek, O::ThisWeek, O::NextWeek, O::LastMonth,
                O::ThisMonth, O::NextMonth, O::LastYear, O::ThisYear, O::NextYear, O::IsNull, O::IsNotNull};
    case FilterValueKind::Boolean:
        return {O::Equal, O::NotEqual, O::IsNull, O::IsNotNull};
    }
    return {};
}

// Substring tests on the upper-cased type, in this order. Date and time come first, so "DATETIME"
// and "TIMESTAMP" are Date. BOOL comes next. The numeric fragments follow, so "INTEGER" and
// "DECIMAL(10,2)" are Number. Anything else, including an empty type, is Text.
FilterValueKind filterKindForDeclaredType(const QString &declaredType)
{
    const QString t = declaredType.toUpper();
    if (t.contains(u"DATE"_s) || t.contains(u"TIME"_s))
        return FilterValueKind::Date;
    if (t.contains(u"BOOL"_s))
        return FilterValueKind::Boolean;
    if (t.contains(u"INT"_s) || t.contains(u"FLOA"_s) || t.contains(u"REAL"_s) || t.contains(u"DOUB"_s)
        || t.contains(u"NUM"_s) || t.contains(u"DEC"_s) || t.contains(u"MONEY"_s))
        return FilterValueKind::Number;
    return FilterValueKind::Text;
}
