#include "views/ByteArena.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {
constexpr size_t kFirstBlock = 64 * 1024;
constexpr size_t kMaxBlock = 16 * 1024 * 1024;
constexpr size_t kHuge = 2 * 1024 * 1024;

size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }
} // namespace

ByteArena::~ByteArena() { clear(); }

ByteArena::ByteArena(ByteArena &&other) noexcept
    : m_blocks(std::move(other.m_blocks)), m_current(other.m_current), m_open(other.m_open),
      m_cursor(other.m_cursor), m_left(other.m_left), m_next(other.m_next)
{
    other.m_blocks.clear();
    other.m_open = false;
    other.m_cursor = nullptr;
    other.m_left = 0;
    other.m_next = 0;
}

ByteArena &ByteArena::operator=(ByteArena &&other) noexcept
{
    if (this != &other) {
        clear();
        m_blocks = std::move(other.m_blocks);
        m_current = other.m_current;
        m_open = other.m_open;
        m_cursor = other.m_cursor;
        m_left = other.m_left;
        m_next = other.m_next;
        other.m_blocks.clear();
        other.m_open = false;
        other.m_cursor = nullptr;
        other.m_left = 0;
        other.m_next = 0;
    }
    return *this;
}

ByteArena::Block ByteArena::newBlock(size_t size)
{
    Block b;
#ifdef __linux__
    if (size >= kHuge) {
        size = roundUp(size, kHuge);
        // Map one huge page more than needed and cut it down to an aligned run.
        const size_t span = size + kHuge;
        void *raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            throw std::bad_alloc();
        const auto start = reinterpret_cast<uintptr_t>(raw);
        const uintptr_t aligned = roundUp(start, kHuge);
        if (aligned > start)
            munmap(raw, aligned - start);
        const uintptr_t end = aligned + size;
        if (start + span > end)
            munmap(reinterpret_cast<void *>(end), start + span - end);
        madvise(reinterpret_cast<void *>(aligned), size, MADV_HUGEPAGE);
        b.data = reinterpret_cast<char *>(aligned);
        b.size = size;
        b.mapped = true;
        return b;
    }
#endif
    b.data = static_cast<char *>(std::malloc(size));
    if (!b.data)
        throw std::bad_alloc();
    b.size = size;
    return b;
}

void ByteArena::freeBlock(const Block &b)
{
#ifdef __linux__
    if (b.mapped) {
        munmap(b.data, b.size);
        return;
    }
#endif
    std::free(b.data);
}

char *ByteArena::allocate(size_t bytes)
{
    if (bytes > m_left) {
        // The next kept block that is big enough, else a new one.
        bool found = false;
        size_t next = m_open ? m_current + 1 : 0;
        for (; next < m_blocks.size(); ++next) {
            if (m_blocks[next].size >= bytes) {
                found = true;
                break;
            }
        }
        if (!found) {
            if (m_next == 0)
                m_next = kFirstBlock;
            m_blocks.push_back(newBlock(std::max(m_next, roundUp(bytes, kFirstBlock))));
            next = m_blocks.size() - 1;
            m_next = std::min(m_next * 2, kMaxBlock);
        }
        m_current = next;
        m_open = true;
        m_cursor = m_blocks[next].data;
        m_left = m_blocks[next].size;
    }
    char *p = m_cursor;
    m_cursor += bytes;
    m_left -= bytes;
    return p;
}

void ByteArena::clear()
{
    for (const Block &b : m_blocks)
        freeBlock(b);
    m_blocks.clear();
    m_open = false;
    m_cursor = nullptr;
    m_left = 0;
    m_next = 0;
}

void ByteArena::rewind()
{
    m_open = false;
    m_cursor = nullptr;
    m_left = 0;
}

size_t ByteArena::reserved() const
{
    size_t total = 0;
    for (const Block &b : m_blocks)
        total += b.size;
    return total;
}
