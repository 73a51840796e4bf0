#pragma once
// A filter resolved against a list's columns, with every value parsed once,
// for evaluating many rows fast.
//
// Thread-safety: a CompiledFilter may be used from several threads at once.

#include "views/FilterCondition.h"

#include <QDate>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class RowStore;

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
