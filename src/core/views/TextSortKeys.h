#pragma once
// Collation keys of one text column, for sorting a list by that column in
// the order a Chinese reader expects (pinyin for Hanzi), built once per sort
// so the comparisons themselves are plain key compares.
//
// Thread-safety: none; one thread at a time.

#include <QCollator>
#include <QCollatorSortKey>

#include <optional>
#include <vector>

class TextSortKeys {
public:
    TextSortKeys();
    void reserve(int rows);
    // Key of row `row` from its UTF-8 (or GB18030) bytes; rows are added in order.
    void add(int row, const char *data, qsizetype size);
    void addEmpty(int row);
    int compare(int rowA, int rowB) const;

private:
    QCollator m_collator;
    std::vector<std::optional<QCollatorSortKey>> m_keys;
};
