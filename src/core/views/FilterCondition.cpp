/*
 * Builds, compares and renders the editable filter tree. The group and condition factories make
 * nodes. Equality and the empty-group test recurse through the items of groups. The
 * FilterCondition constructor wraps a lone condition so the root it keeps is a group. displayText
 * walks the tree and uses the column list to pick captions and value quoting.
 */
#include "views/FilterCondition.h"

#include "i18n/ComponentTexts.h"

using namespace Qt::StringLiterals;

// ---- the editable tree ----

FilterNode FilterNode::group(FilterBool join, std::vector<FilterNode> items)
{
    FilterNode n;
    n.isGroup = true;
    n.join = join;
    n.items = std::move(items);
    return n;
}

FilterNode FilterNode::condition(const QString &field, FilterOperator op, const QStringList &values)
{
    FilterNode n;
    n.field = field;
    n.op = op;
    n.values = values;
    return n;
}

bool FilterNode::operator==(const FilterNode &o) const
{
    if (isGroup != o.isGroup)
        return false;
    if (isGroup)
        return join == o.join && items == o.items;
    return field == o.field && op == o.op && values == o.values;
}

// A condition is never empty. A group is empty when it has no items or holds only empty groups, so
// group{group{}} counts as no filter at all.
bool FilterNode::isEmptyGroup() const
{
    if (!isGroup)
        return false;
    for (const FilterNode &n : items) {
        if (!n.isEmptyGroup())
            return false;
    }
    return true;
}

FilterCondition::FilterCondition(FilterNode root) : m_root(std::move(root))
{
    // A root that is a bare condition goes under an And group, so the rendering and the builder
    // see a group at the top.
    if (!m_root.isGroup)
        m_root = FilterNode::group(FilterBool::And, {std::move(m_root)});
}

namespace {

// The column is found by field name, ignoring case. An unknown field shows its raw name and is
// quoted as Text. Text values get single quotes and other kinds show bare. A missing value renders
// as empty, because value(i) returns an empty string past the end.
QString conditionText(const FilterNode &n, const QList<FilterColumn> &columns)
{
    QString caption = n.field;
    FilterValueKind kind = FilterValueKind::Text;
    for (const FilterColumn &c : columns) {
        if (c.field.compare(n.field, Qt::CaseInsensitive) == 0) {
            caption = c.caption;
            kind = c.kind;
            break;
        }
    }
    auto value = [&](const QString &v) { return kind == FilterValueKind::Text ? u'\'' + v + u'\'' : v; };
    QString text = caption + u' ' + filterOperatorText(n.op);
    // The operand count picks the layout: 0 shows the operator alone, 1 one value, 2 "a and b"
    // with the And caption, and -1 a comma list in parentheses. Example: Between 10, 20 on a
    // Number column gives "caption between 10 and 20".
    switch (filterOperandCount(n.op)) {
    case 0:
        break;
    case 1:
        text += u' ' + value(n.values.value(0));
        break;
    case 2:
        text += u' ' + value(n.values.value(0)) + u' ' + componentText("cxSFilterAndCaption") + u' '
            + value(n.values.value(1));
        break;
    default: {
        QStringList vs;
        for (const QString &v : n.values)
            vs << value(v);
        text += u" ("_s + vs.join(u", "_s) + u')';
    }
    }
    return text;
}

// Empty subgroups are skipped and each other item is parenthesized. A group with nothing left
// renders as an empty string, which its parent then treats like any other text.
QString nodeText(const FilterNode &n, const QList<FilterColumn> &columns, bool top)
{
    if (!n.isGroup)
        return conditionText(n, columns);
    QStringList parts;
    int count = 0;
    for (const FilterNode &item : n.items) {
        if (item.isEmptyGroup())
            continue;
        ++count;
        parts << u'(' + nodeText(item, columns, false) + u')';
    }
    if (count == 0)
        return QString();
    const bool notted = n.join == FilterBool::NotAnd || n.join == FilterBool::NotOr;
    const bool orJoin = n.join == FilterBool::Or || n.join == FilterBool::NotOr;
    const QString joiner = u' ' + componentText(orJoin ? "cxSFilterOrCaption" : "cxSFilterAndCaption") + u' ';
    // With a single surviving item, mid(1, size - 2) strips the parentheses added above, so one
    // condition does not show as "(x)".
    QString text = count == 1 ? parts.first().mid(1, parts.first().size() - 2) : parts.join(joiner);
    if (count == 1 && n.items.size() == 1 && top && !notted)
        return text;
    // NotAnd and NotOr keep their meaning on screen by wrapping the joined text in the Not caption
    // and parentheses.
    if (notted)
        return componentText("cxSFilterNotCaption") + u" ("_s + text + u')';
    return text;
}
} // namespace

QString FilterCondition::displayText(const QList<FilterColumn> &columns) const
{
    // Starts at the root with top set to true.
    return nodeText(m_root, columns, true);
}
