#include "views/CompiledFilter.h"

#include "app/TextCodec.h"
#include "i18n/ComponentTexts.h"
#include "views/RowStore.h"

#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <compare>
#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// ---- value parsing without allocation ----

inline const char16_t *u16(const QString &s) { return reinterpret_cast<const char16_t *>(s.constData()); }

template <typename C> inline bool isDigit(C c) { return c >= C('0') && c <= C('9'); }

// "YYYY-MM-DD" (or with "/"), possibly followed by a blank and a time.
template <typename C> bool parseDate(const C *p, qsizetype n, qint64 *jd)
{
    qsizetype i = 0;
    while (i < n && p[i] == C(' '))
        ++i;
    auto number = [&](int maxDigits, int *out) {
        int v = 0;
        int digits = 0;
        while (i < n && digits < maxDigits && isDigit(p[i])) {
            v = v * 10 + int(p[i] - C('0'));
            ++i;
            ++digits;
        }
        *out = v;
        return digits > 0;
    };
    int y = 0, m = 0, d = 0;
    if (!number(4, &y) || i >= n || (p[i] != C('-') && p[i] != C('/')))
        return false;
    const C sep = p[i++];
    if (!number(2, &m) || i >= n || p[i] != sep)
        return false;
    ++i;
    if (!number(2, &d))
        return false;
    if (i < n && isDigit(p[i]))
        return false;
    const QDate date(y, m, d);
    if (!date.isValid())
        return false;
    *jd = date.toJulianDay();
    return true;
}

template <typename C> bool parseNumber(const C *p, qsizetype n, double *out)
{
    char buf[64];
    qsizetype len = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const C c = p[i];
        if (c == C(' ') || c == C('\t'))
            continue;
        if (len >= qsizetype(sizeof buf) || c > C(0x7f))
            return false;
        buf[len++] = char(c);
    }
    if (len == 0)
        return false;
    const char *begin = buf;
    if (*begin == '+')
        ++begin;
    const auto r = std::from_chars(begin, buf + len, *out);
    return r.ec == std::errc() && r.ptr == buf + len;
}

bool parseTypedNumber(const QString &s, double *out) { return parseNumber(u16(s), s.size(), out); }

bool parseTypedBool(const QString &s, bool *out)
{
    const QString t = s.trimmed().toLower();
    if (t == u"1"_s || t == u"true"_s) {
        *out = true;
        return true;
    }
    if (t == u"0"_s || t == u"false"_s) {
        *out = false;
        return true;
    }
    return false;
}

inline char16_t fold(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    return QChar::toCaseFolded(c);
}

QString foldString(const QString &s)
{
    QString out = s;
    for (QChar &c : out)
        c = QChar(fold(c.unicode()));
    return out;
}

// LIKE with "%" (any run) and "_" (any one character), case-insensitive;
// `pattern` is already folded.
bool likeMatch(QStringView s, QStringView pattern)
{
    qsizetype si = 0, pi = 0, starP = -1, starS = 0;
    const qsizetype sn = s.size(), pn = pattern.size();
    while (si < sn) {
        if (pi < pn) {
            const char16_t pc = pattern[pi].unicode();
            if (pc == u'%') {
                starP = pi++;
                starS = si;
                continue;
            }
            if (pc == u'_' || pc == fold(s[si].unicode())) {
                ++si;
                ++pi;
                continue;
            }
        }
        if (starP < 0)
            return false;
        pi = starP + 1;
        si = ++starS;
    }
    while (pi < pn && pattern[pi] == u'%')
        ++pi;
    return pi == pn;
}

} // namespace

// ---- compiled form ----

namespace {

struct Leaf {
    int column = 0;
    FilterValueKind kind = FilterValueKind::Text;
    FilterOperator op = FilterOperator::Equal; // positive form
    bool negate = false;
    QString s1, s2; // text operands (folded for Like/BeginsWith/EndsWith/Contains)
    QStringList texts;
    double n1 = 0, n2 = 0;
    std::vector<double> numbers;
    qint64 d1 = 0, d2 = 0; // julian days; date ranges are [d1, d2]
    std::vector<qint64> days;
    bool b = false;
};

struct CNode {
    bool isGroup = false;
    FilterBool join = FilterBool::And;
    std::vector<CNode> items;
    Leaf leaf;
};

// Cells of a row handed over as QVariants.
class VariantSource {
public:
    explicit VariantSource(const CompiledFilter::ValueGetter &get) : m_get(get) { }

    bool blank(int col)
    {
        const QVariant v = m_get(col);
        if (!v.isValid() || v.isNull())
            return true;
        const int t = v.metaType().id();
        if (t == QMetaType::QString)
            return static_cast<const QString *>(v.constData())->isEmpty();
        if (t == QMetaType::QByteArray)
            return static_cast<const QByteArray *>(v.constData())->isEmpty();
        return false;
    }
    bool text(int col, QStringView *out)
    {
        m_hold = m_get(col);
        if (!m_hold.isValid() || m_hold.isNull())
            return false;
        if (m_hold.metaType().id() == QMetaType::QString) {
            *out = *static_cast<const QString *>(m_hold.constData());
            return true;
        }
        if (m_hold.metaType().id() == QMetaType::QByteArray) {
            const QByteArray *b = static_cast<const QByteArray *>(m_hold.constData());
            m_text = decodeLegacyText(b->constData(), b->size());
        } else {
            m_text = m_hold.toString();
        }
        *out = m_text;
        return true;
    }
    bool number(int col, double *out)
    {
        const QVariant v = m_get(col);
        if (!v.isValid() || v.isNull())
            return false;
        switch (v.metaType().id()) {
        case QMetaType::Double:
            *out = *static_cast<const double *>(v.constData());
            return true;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Float:
        case QMetaType::Bool:
            *out = v.toDouble();
            return true;
        case QMetaType::QString: {
            const QString *s = static_cast<const QString *>(v.constData());
            return parseNumber(u16(*s), s->size(), out);
        }
        case QMetaType::QByteArray: {
            const QByteArray *s = static_cast<const QByteArray *>(v.constData());
            return parseNumber(s->constData(), s->size(), out);
        }
        default:
            return false;
        }
    }
    bool date(int col, qint64 *jd)
    {
        const QVariant v = m_get(col);
        if (!v.isValid() || v.isNull())
            return false;
        switch (v.metaType().id()) {
        case QMetaType::QDate:
            *jd = v.toDate().toJulianDay();
            return v.toDate().isValid();
        case QMetaType::QDateTime:
            *jd = v.toDateTime().date().toJulianDay();
            return v.toDateTime().isValid();
        case QMetaType::QString: {
            const QString *s = static_cast<const QString *>(v.constData());
            return parseDate(u16(*s), s->size(), jd);
        }
        case QMetaType::QByteArray: {
            const QByteArray *s = static_cast<const QByteArray *>(v.constData());
            return parseDate(s->constData(), s->size(), jd);
        }
        default:
            return false;
        }
    }

private:
    const CompiledFilter::ValueGetter &m_get;
    QVariant m_hold;
    QString m_text;
};

// Cells of a packed row: text is decoded into one reused buffer.
class StoreSource {
public:
    StoreSource(const RowStore &store, int row) : m_store(store), m_row(row) { }

    bool blank(int col)
    {
        const RowStore::Cell c = m_store.cell(m_row, col);
        return c.type == RowStore::Null || ((c.type == RowStore::Text || c.type == RowStore::Blob) && c.size == 0);
    }
    bool text(int col, QStringView *out)
    {
        const RowStore::Cell c = m_store.cell(m_row, col);
        switch (c.type) {
        case RowStore::Null:
            return false;
        case RowStore::Text: {
            // one buffer per thread, kept between rows: no allocation per cell
            thread_local QString buffer;
            if (buffer.size() < c.size)
                buffer.resize(c.size);
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QChar *begin = buffer.data();
            QChar *end = utf8.appendToBuffer(begin, c.bytes());
            if (!utf8.hasError()) {
                *out = QStringView(begin, end - begin);
                return true;
            }
            m_text = decodeLegacyText(c.data, c.size); // an older book's GBK text
            *out = m_text;
            return true;
        }
        default:
            m_text = c.toString();
            *out = m_text;
            return true;
        }
    }
    bool number(int col, double *out)
    {
        const RowStore::Cell c = m_store.cell(m_row, col);
        switch (c.type) {
        case RowStore::Integer:
        case RowStore::Real:
            *out = c.toDouble();
            return true;
        case RowStore::Text:
            return parseNumber(c.data, c.size, out);
        default:
            return false;
        }
    }
    bool date(int col, qint64 *jd)
    {
        const RowStore::Cell c = m_store.cell(m_row, col);
        return c.type == RowStore::Text && parseDate(c.data, c.size, jd);
    }

private:
    const RowStore &m_store;
    int m_row;
    QString m_text;
};

// Equal, the orderings, Between and InList read the same for texts, numbers
// and days; cmp orders the cell against an operand. Other operators: none.
template <typename Cmp, typename Operand, typename List>
std::optional<bool> ordered(FilterOperator op, Cmp cmp, const Operand &lo, const Operand &hi, const List &list)
{
    using O = FilterOperator;
    switch (op) {
    case O::Equal:
        return cmp(lo) == 0;
    case O::Less:
        return cmp(lo) < 0;
    case O::LessEqual:
        return cmp(lo) <= 0;
    case O::Greater:
        return cmp(lo) > 0;
    case O::GreaterEqual:
        return cmp(lo) >= 0;
    case O::Between:
        return cmp(lo) >= 0 && cmp(hi) <= 0;
    case O::InList:
        return std::any_of(list.begin(), list.end(), [&cmp](const auto &o) { return cmp(o) == 0; });
    default:
        return std::nullopt;
    }
}

template <typename Source> bool positive(const Leaf &l, Source &src)
{
    using O = FilterOperator;
    if (l.op == O::IsNull)
        return src.blank(l.column);
    switch (l.kind) {
    case FilterValueKind::Text: {
        QStringView v;
        if (!src.text(l.column, &v))
            return false;
        if (const auto r = ordered(l.op, [v](const QString &o) { return v.compare(o) <=> 0; }, l.s1, l.s2, l.texts))
            return *r;
        switch (l.op) {
        case O::Like:
            return likeMatch(v, l.s1);
        case O::BeginsWith:
            return v.startsWith(l.s1, Qt::CaseInsensitive);
        case O::EndsWith:
            return v.endsWith(l.s1, Qt::CaseInsensitive);
        case O::Contains:
            return v.contains(l.s1, Qt::CaseInsensitive);
        default:
            return false;
        }
    }
    case FilterValueKind::Number: {
        double x = 0;
        if (!src.number(l.column, &x))
            return false;
        return ordered(l.op, [x](double o) { return x <=> o; }, l.n1, l.n2, l.numbers).value_or(false);
    }
    case FilterValueKind::Date: {
        qint64 d = 0;
        if (!src.date(l.column, &d))
            return false;
        // Between and the relative ranges all come as [d1, d2].
        return ordered(l.op, [d](qint64 o) { return d <=> o; }, l.d1, l.d2, l.days)
            .value_or(d >= l.d1 && d <= l.d2);
    }
    case FilterValueKind::Boolean: {
        double x = 0;
        if (!src.number(l.column, &x))
            return false;
        return (x != 0) == l.b;
    }
    }
    return false;
}

template <typename Source> bool evaluate(const CNode &n, Source &src)
{
    if (!n.isGroup)
        return positive(n.leaf, src) != n.leaf.negate;
    const bool anyJoin = n.join == FilterBool::Or || n.join == FilterBool::NotOr;
    const bool notted = n.join == FilterBool::NotAnd || n.join == FilterBool::NotOr;
    bool result = !anyJoin;
    for (const CNode &item : n.items) {
        const bool r = evaluate(item, src);
        if (anyJoin && r) {
            result = true;
            break;
        }
        if (!anyJoin && !r) {
            result = false;
            break;
        }
    }
    return result != notted;
}

// The inclusive day range of a relative date operator; weeks start on Monday.
void dateRange(FilterOperator op, QDate today, qint64 *from, qint64 *to)
{
    using O = FilterOperator;
    QDate a, b;
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    const QDate firstOfMonth(today.year(), today.month(), 1);
    const QDate firstOfYear(today.year(), 1, 1);
    switch (op) {
    case O::Yesterday:
        a = b = today.addDays(-1);
        break;
    case O::Today:
        a = b = today;
        break;
    case O::Tomorrow:
        a = b = today.addDays(1);
        break;
    case O::LastWeek:
        a = monday.addDays(-7);
        b = monday.addDays(-1);
        break;
    case O::ThisWeek:
        a = monday;
        b = monday.addDays(6);
        break;
    case O::NextWeek:
        a = monday.addDays(7);
        b = monday.addDays(13);
        break;
    case O::LastMonth:
        a = firstOfMonth.addMonths(-1);
        b = firstOfMonth.addDays(-1);
        break;
    case O::ThisMonth:
        a = firstOfMonth;
        b = firstOfMonth.addMonths(1).addDays(-1);
        break;
    case O::NextMonth:
        a = firstOfMonth.addMonths(1);
        b = firstOfMonth.addMonths(2).addDays(-1);
        break;
    case O::LastYear:
        a = firstOfYear.addYears(-1);
        b = firstOfYear.addDays(-1);
        break;
    case O::ThisYear:
        a = firstOfYear;
        b = firstOfYear.addYears(1).addDays(-1);
        break;
    case O::NextYear:
        a = firstOfYear.addYears(1);
        b = firstOfYear.addYears(2).addDays(-1);
        break;
    default:
        break;
    }
    *from = a.toJulianDay();
    *to = b.toJulianDay();
}

bool compileLeaf(const FilterNode &n, const QList<FilterColumn> &columns, QDate today, Leaf *l, QString *error)
{
    int index = -1;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).field.compare(n.field, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        *error = u"no column %1"_s.arg(n.field);
        return false;
    }
    const FilterColumn &col = columns.at(index);
    l->column = col.source >= 0 ? col.source : index;
    l->kind = col.kind;
    if (!filterOperatorsFor(col.kind).contains(n.op)) {
        *error = u"%1 does not apply to %2"_s.arg(filterOperatorKey(n.op), n.field);
        return false;
    }
    l->op = positiveFilterOperator(n.op, &l->negate);
    const int operands = filterOperandCount(n.op);
    const QStringList values = operands < 0 ? n.values : n.values.mid(0, operands);
    if (values.size() < qMax(operands, 0) || (operands < 0 && values.isEmpty())) {
        *error = componentText("cxSFilterDialogInvalidValue");
        return false;
    }
    if (isDateFilterOperator(l->op)) {
        dateRange(l->op, today, &l->d1, &l->d2);
        return true;
    }
    if (l->op == FilterOperator::IsNull)
        return true;
    auto invalid = [&](const QString &v) {
        *error = componentText("cxSFilterDialogInvalidValue") + u": "_s + v;
        return false;
    };
    switch (col.kind) {
    case FilterValueKind::Text: {
        // the LIKE matcher compares folded characters; the others fold as they go
        l->s1 = l->op == FilterOperator::Like ? foldString(values.value(0)) : values.value(0);
        l->s2 = values.value(1);
        if (l->op == FilterOperator::Between && l->s2 < l->s1)
            std::swap(l->s1, l->s2);
        l->texts = values;
        return true;
    }
    case FilterValueKind::Number: {
        std::vector<double> parsed;
        for (const QString &v : values) {
            double x = 0;
            if (!parseTypedNumber(v, &x))
                return invalid(v);
            parsed.push_back(x);
        }
        l->n1 = parsed.at(0);
        l->n2 = parsed.size() > 1 ? parsed.at(1) : 0;
        if (l->op == FilterOperator::Between && l->n2 < l->n1)
            std::swap(l->n1, l->n2);
        l->numbers = std::move(parsed);
        return true;
    }
    case FilterValueKind::Date: {
        std::vector<qint64> parsed;
        for (const QString &v : values) {
            qint64 d = 0;
            if (!parseDate(u16(v), v.size(), &d))
                return invalid(v);
            parsed.push_back(d);
        }
        l->d1 = parsed.at(0);
        l->d2 = parsed.size() > 1 ? parsed.at(1) : 0;
        if (l->op == FilterOperator::Between && l->d2 < l->d1)
            std::swap(l->d1, l->d2);
        l->days = std::move(parsed);
        return true;
    }
    case FilterValueKind::Boolean:
        if (!parseTypedBool(values.value(0), &l->b))
            return invalid(values.value(0));
        return true;
    }
    return false;
}

// Empty groups are dropped; false on a failed condition.
bool compileNode(const FilterNode &n, const QList<FilterColumn> &columns, QDate today, CNode *out, QString *error)
{
    out->isGroup = n.isGroup;
    if (!n.isGroup)
        return compileLeaf(n, columns, today, &out->leaf, error);
    out->join = n.join;
    for (const FilterNode &item : n.items) {
        if (item.isEmptyGroup())
            continue;
        CNode c;
        if (!compileNode(item, columns, today, &c, error))
            return false;
        out->items.push_back(std::move(c));
    }
    return true;
}

} // namespace

struct CompiledFilter::Data {
    CNode root;
};

CompiledFilter::CompiledFilter() = default;
CompiledFilter::~CompiledFilter() = default;
CompiledFilter::CompiledFilter(const CompiledFilter &) = default;
CompiledFilter &CompiledFilter::operator=(const CompiledFilter &) = default;
CompiledFilter::CompiledFilter(CompiledFilter &&) noexcept = default;
CompiledFilter &CompiledFilter::operator=(CompiledFilter &&) noexcept = default;

std::optional<CompiledFilter> CompiledFilter::compile(
    const FilterCondition &filter, const QList<FilterColumn> &columns, QDate today, QString *error)
{
    QString dummy;
    auto data = std::make_shared<Data>();
    if (!filter.isEmpty() && !compileNode(filter.root(), columns, today, &data->root, error ? error : &dummy))
        return std::nullopt;
    CompiledFilter f;
    if (!filter.isEmpty())
        f.d = std::move(data);
    return f;
}

bool CompiledFilter::isEmpty() const { return !d; }

bool CompiledFilter::matches(const ValueGetter &get) const
{
    if (!d)
        return true;
    VariantSource src(get);
    return evaluate(d->root, src);
}

bool CompiledFilter::matches(const RowStore &store, int row) const
{
    if (!d)
        return true;
    StoreSource src(store, row);
    return evaluate(d->root, src);
}

