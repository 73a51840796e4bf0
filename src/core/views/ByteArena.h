#pragma once
// Memory for packed rows: blocks that never move, so pointers into them stay
// valid until clear() or rewind(). Large blocks come straight from the
// system, 2 MB aligned and marked for transparent huge pages: filling a
// list of 100,000 contracts then costs a few dozen page faults instead of
// tens of thousands. rewind() keeps the blocks for the next fill, so
// reloading a list reuses memory that is already there.
//
// Thread-safety: none; one thread at a time.

#include <cstddef>
#include <vector>

class ByteArena {
public:
    ByteArena() = default;
    ~ByteArena();
    ByteArena(ByteArena &&other) noexcept;
    ByteArena &operator=(ByteArena &&other) noexcept;
    ByteArena(const ByteArena &) = delete;
    ByteArena &operator=(const ByteArena &) = delete;

    char *allocate(size_t bytes);
    // Gives every block back to the system.
    void clear();
    // Forgets what was allocated but keeps the blocks.
    void rewind();
    // Bytes reserved from the system.
    size_t reserved() const;

private:
    struct Block {
        char *data = nullptr;
        size_t size = 0;
        bool mapped = false;
    };
    static Block newBlock(size_t size);
    static void freeBlock(const Block &b);

    std::vector<Block> m_blocks;
    size_t m_current = 0; // index of the block being filled, when m_open
    bool m_open = false;
    char *m_cursor = nullptr;
    size_t m_left = 0;
    size_t m_next = 0;
};
