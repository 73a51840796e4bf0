#include "views/TextSortKeys.h"
#include "app/TextCodec.h"

#include "data/Db.h"

#include <QLocale>

TextSortKeys::TextSortKeys() : m_collator(QLocale(QLocale::Chinese, QLocale::China)) {}

void TextSortKeys::reserve(int rows) { m_keys.reserve(size_t(rows)); }

void TextSortKeys::add(int row, const char *data, qsizetype size)
{
    if (size_t(row) >= m_keys.size())
        m_keys.resize(size_t(row) + 1);
    m_keys[size_t(row)].emplace(m_collator.sortKey(decodeLegacyText(data, size)));
}

void TextSortKeys::addEmpty(int row)
{
    if (size_t(row) >= m_keys.size())
        m_keys.resize(size_t(row) + 1);
}

int TextSortKeys::compare(int a, int b) const
{
    const auto &ka = m_keys[size_t(a)];
    const auto &kb = m_keys[size_t(b)];
    if (!ka || !kb)
        return int(bool(ka)) - int(bool(kb));
    return ka->compare(*kb);
}
