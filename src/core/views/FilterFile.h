#pragma once
// .flt files: an advanced search filter saved as versioned JSON of our own.
//
// Thread-safety: pure functions, any thread.

#include "views/FilterCondition.h"

#include <QByteArray>
#include <QString>

#include <optional>

class FilterFile {
public:
    static QByteArray toFlt(const FilterCondition &filter);
    // nullopt, with the reason in `error`, for text that is no filter of ours.
    static std::optional<FilterCondition> fromFlt(const QByteArray &data, QString *error = nullptr);
    static bool save(const FilterCondition &filter, const QString &path, QString *error = nullptr);
    static std::optional<FilterCondition> load(const QString &path, QString *error = nullptr);
};
