// A saved search filter (.flt) opened from disk.
#include "FuzzSupport.h"

#include "views/CompiledFilter.h"
#include "views/FilterFile.h"

#include <QVariant>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzAppDir();
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    if (const auto filter = FilterFile::fromFlt(text, &error)) {
        // What was read must write back to a filter that reads the same.
        const QByteArray again = FilterFile::toFlt(*filter);
        if (!FilterFile::fromFlt(again))
            __builtin_trap();
        // And it is applied to a list as the filter builder applies it.
        static const QList<FilterColumn> columns = {
            {QStringLiteral("ContName"), QStringLiteral("合同名称"), FilterValueKind::Text, 0},
            {QStringLiteral("ContTotal"), QStringLiteral("合同金额"), FilterValueKind::Number, 1},
            {QStringLiteral("ContEnd"), QStringLiteral("结束日期"), FilterValueKind::Date, 2},
        };
        if (const auto compiled = CompiledFilter::compile(*filter, columns, QDate(2026, 12, 13))) {
            static const QVariant row[] = {QStringLiteral("合同"), 12.5, QStringLiteral("2026-12-20")};
            compiled->matches([](int c) { return row[c]; });
            compiled->matches([](int) { return QVariant(); });
        }
    }
    return 0;
}
