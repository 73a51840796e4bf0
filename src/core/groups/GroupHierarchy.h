#pragma once
// The order in which the group tree is laid out, shared by everything that
// shows user groups as a tree: siblings by ClassSort (NULL first, as the
// database orders it), ties by ID, walked depth first from the root.
//
// Thread-safety: no state; any thread.

#include <QtGlobal>
#include <vector>

class Stmt;

class GroupHierarchy {
public:
    // The place of one group row in the tree.
    struct Key {
        qint64 id = 0;
        qint64 pid = 0;
        qint64 sort = 0;
        bool sortNull = false;
    };
    // One group reached by the walk: its position in the keys given, and
    // its depth (1 for a group directly under the root).
    struct Visit {
        int index = 0;
        int depth = 1;
    };

    // Reads ID, PID, ClassSort from columns 0-2 of the current row. False
    // for a row that hangs nowhere: the root itself (ID 0), a parentless
    // row, or one naming itself as parent.
    static bool readKey(const Stmt &st, Key &key);

    // The groups reachable from the root (PID 0) in tree order. A group whose
    // parent is missing is never reached, so it takes its subtree with it.
    static std::vector<Visit> depthFirst(const std::vector<Key> &keys);
};
