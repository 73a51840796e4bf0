#pragma once
// 文件 → "复制账本...": the open book copied as `veskcont copy-book` copies
// it (every table, IDs kept, into a new book only): a file book into an
// empty database on a server, chosen as 连接服务器账本 chooses one; a server
// book into a new .vsk file. The copy runs on a thread and connections of
// its own, with a progress window whose 取消 stops it: the copy's one
// transaction rolls back and no target is left.
//
// Thread-safety: GUI thread only.

class BookDialogs;
class Db;
class QWidget;

class BookCopyCommand {
public:
    // True when the copy was made; every outcome is said through Prompts.
    static bool run(Db &book, BookDialogs &dialogs, QWidget *parent);
};
