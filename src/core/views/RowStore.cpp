#include "views/RowStore.h"
#include "app/TextCodec.h"

#include "data/Db.h"
#include "views/NumberFormat.h"


#include <algorithm>
#include <cstring>
#include <limits>

namespace {
inline unsigned varintSize(quint64 v)
{
    unsigned n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

inline unsigned char *putVarint(unsigned char *p, quint64 v)
{
    while (v >= 0x80) {
        *p++ = static_cast<unsigned char>(v | 0x80);
        v >>= 7;
    }
    *p++ = static_cast<unsigned char>(v);
    return p;
}

inline const unsigned char *getVarint(const unsigned char *p, quint64 *v)
{
    quint64 r = *p & 0x7f;
    unsigned shift = 7;
    while (*p++ & 0x80) {
        r |= quint64(*p & 0x7f) << shift;
        shift += 7;
    }
    *v = r;
    return p;
}
} // namespace

struct RowStore::Input {
    CellType type = Null;
    const char *data = nullptr;
    size_t size = 0;
    char number[8];

    template <typename T> void setNumber(CellType t, T v)
    {
        static_assert(sizeof(T) == 8);
        type = t;
        std::memcpy(number, &v, 8);
        data = number;
        size = 8;
    }
    void setBytes(CellType t, const char *p, size_t n)
    {
        type = t;
        data = p;
        size = n;
    }
};

qint64 RowStore::Cell::toInt64() const
{
    switch (type) {
    case Integer: {
        qint64 v;
        std::memcpy(&v, data, 8);
        return v;
    }
    case Real: {
        double d;
        std::memcpy(&d, data, 8);
        return static_cast<qint64>(d);
    }
    case Text: return QByteArray(data, size).trimmed().toLongLong();
    default: return 0;
    }
}

double RowStore::Cell::toDouble(bool *ok) const
{
    if (ok)
        *ok = true;
    switch (type) {
    case Integer: {
        qint64 v;
        std::memcpy(&v, data, 8);
        return double(v);
    }
    case Real: {
        double d;
        std::memcpy(&d, data, 8);
        return d;
    }
    case Text: return QByteArray(data, size).trimmed().toDouble(ok);
    default:
        if (ok)
            *ok = false;
        return 0.0;
    }
}

QString RowStore::Cell::toString() const
{
    switch (type) {
    case Integer: return QString::number(toInt64());
    case Real: return plainNumberText(toDouble());
    case Text: return decodeLegacyText(data, size);
    default: return QString();
    }
}

QVariant RowStore::Cell::toVariant() const
{
    switch (type) {
    case Integer: return QVariant(toInt64());
    case Real: return QVariant(toDouble());
    case Text: return QVariant(decodeLegacyText(data, size));
    case Blob: return QVariant(QByteArray(data, size));
    default: return QVariant();
    }
}

RowStore::RowStore() = default;
RowStore::~RowStore() = default;
RowStore::RowStore(RowStore &&) noexcept = default;
RowStore &RowStore::operator=(RowStore &&) noexcept = default;

void RowStore::clear()
{
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_arena.clear();
}

void RowStore::setFields(const QStringList &fields)
{
    clear();
    m_fields = fields;
}

int RowStore::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void RowStore::writeRow(const Input *cells, int count)
{
    size_t header = 0;
    size_t payload = 0;
    for (int i = 0; i < count; ++i) {
        header += varintSize((quint64(cells[i].size) << 3) | cells[i].type);
        payload += cells[i].size;
    }
    const size_t total = varintSize(header) + header + payload;
    auto *p = reinterpret_cast<unsigned char *>(m_arena.allocate(total));
    m_rows.push_back(reinterpret_cast<const char *>(p));
    p = putVarint(p, header);
    for (int i = 0; i < count; ++i)
        p = putVarint(p, (quint64(cells[i].size) << 3) | cells[i].type);
    for (int i = 0; i < count; ++i) {
        if (cells[i].size) {
            std::memcpy(p, cells[i].data, cells[i].size);
            p += cells[i].size;
        }
    }
}

int RowStore::load(Stmt &st)
{
    start(st);
    appendFrom(st, std::numeric_limits<int>::max());
    return rowCount();
}

void RowStore::start(const Stmt &st)
{
    const int n = st.columnCount();
    QStringList fields;
    fields.reserve(n);
    for (int i = 0; i < n; ++i)
        fields << st.columnName(i);
    m_fields = fields;
    m_rows.clear();
    m_arena.rewind();
}

template <typename Fill> int RowStore::appendRows(Stmt &st, int maxRows, Fill fill)
{
    const int n = int(m_fields.size());
    int added = 0;
    std::vector<Input> cells(size_t(std::max(n, 1)));
    try {
        while (added < maxRows && st.step()) {
            for (int i = 0; i < n; ++i)
                fill(cells[size_t(i)], i);
            writeRow(cells.data(), n);
            ++added;
        }
    } catch (...) {
        clear();
        throw;
    }
    return added;
}

int RowStore::appendFrom(Stmt &st, int maxRows)
{
    // Texts are read in place; a file's bytes live until the row is written.
    std::vector<QByteArray> blobs(size_t(std::max(columnCount(), 1)));
    return appendRows(st, maxRows, [&st, &blobs](Input &c, int i) {
        switch (st.columnClass(i)) {
        case StorageClass::Integer:
            c.setNumber(Integer, st.int64(i));
            break;
        case StorageClass::Real:
            c.setNumber(Real, st.real(i));
            break;
        case StorageClass::Text: {
            int len = 0;
            const char *p = st.rawText(i, &len);
            c.setBytes(Text, p, size_t(len));
            break;
        }
        case StorageClass::Blob: {
            QByteArray &bytes = blobs[size_t(i)];
            bytes = st.blob(i);
            c.setBytes(Blob, bytes.constData(), size_t(bytes.size()));
            break;
        }
        case StorageClass::Null:
            c.setBytes(Null, nullptr, 0);
            break;
        }
    });
}

void RowStore::fromVariant(Input &c, const QVariant &v, QByteArray &hold)
{
    switch (storageClassOf(v)) {
    case StorageClass::Null:
        c.setBytes(RowStore::Null, nullptr, 0);
        return;
    case StorageClass::Integer:
        c.setNumber(RowStore::Integer, qint64(v.toLongLong()));
        return;
    case StorageClass::Real:
        c.setNumber(RowStore::Real, v.toDouble());
        return;
    case StorageClass::Blob:
        hold = v.toByteArray();
        c.setBytes(RowStore::Blob, hold.constData(), size_t(hold.size()));
        return;
    case StorageClass::Text:
        hold = v.toString().toUtf8();
        c.setBytes(RowStore::Text, hold.constData(), size_t(hold.size()));
        return;
    }
}

void RowStore::appendRow(const QVariantList &values)
{
    const int n = columnCount();
    std::vector<Input> cells(size_t(std::max(n, 1)));
    std::vector<QByteArray> hold(size_t(std::max(n, 1)));
    for (int i = 0; i < n; ++i)
        fromVariant(cells[size_t(i)], i < values.size() ? values.at(i) : QVariant(), hold[size_t(i)]);
    writeRow(cells.data(), n);
}

RowStore::Cell RowStore::cell(int row, int column) const
{
    Cell out;
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return out;
    quint64 header;
    const auto *p = getVarint(reinterpret_cast<const unsigned char *>(m_rows[size_t(row)]), &header);
    const unsigned char *payload = p + header;
    quint64 desc;
    for (int i = 0; i < column; ++i) {
        p = getVarint(p, &desc);
        payload += desc >> 3;
    }
    getVarint(p, &desc);
    out.type = CellType(desc & 7);
    out.size = qsizetype(desc >> 3);
    out.data = reinterpret_cast<const char *>(payload);
    return out;
}

void RowStore::setValue(int row, int column, const QVariant &value)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    const int n = columnCount();
    std::vector<Input> cells(static_cast<size_t>(n));
    QByteArray hold;
    for (int i = 0; i < n; ++i) {
        if (i == column) {
            fromVariant(cells[size_t(i)], value, hold);
            continue;
        }
        const Cell c = cell(row, i);
        Input &in = cells[size_t(i)];
        in.type = c.type;
        in.data = c.data;
        in.size = size_t(c.size);
    }
    // writeRow appends; put the new record in the old row's place.
    writeRow(cells.data(), n);
    m_rows[size_t(row)] = m_rows.back();
    m_rows.pop_back();
}

qsizetype RowStore::memoryUsed() const
{
    return qsizetype(m_rows.capacity() * sizeof(const char *) + m_arena.reserved());
}
