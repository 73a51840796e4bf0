#pragma once
// A driver's transaction: begun when made, rolled back when destroyed
// uncommitted. The destructor never throws.

class DbTransaction {
public:
    virtual ~DbTransaction() = default;
    virtual void commit() = 0;
};
