#pragma once
// The failure every driver and store reports: a message that starts with a
// Chinese sentence saying what failed, and the driver's own code.

#include <QString>
#include <stdexcept>

class DbError : public std::runtime_error {
public:
    // Codes of a store's own refusals, the numbers a file book's driver
    // gives the same failures.
    static constexpr int kReadOnly = 8;    // the book may not be changed
    static constexpr int kConstraint = 19; // a row the write depends on is missing

    DbError(const QString &message, int code);
    QString message() const { return m_message; }
    int code() const { return m_code; }

private:
    QString m_message;
    int m_code;
};

// A write refused because a row it depends on no longer exists (another
// copy of the program deleted it); nothing was changed.
class RowGoneError : public DbError {
public:
    explicit RowGoneError(const QString &message) : DbError(message, 0) {}
};
