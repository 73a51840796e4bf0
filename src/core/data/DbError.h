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

    // `sqlState`: the server's five-character code, empty for a file book.
    // `connectionLost`: the connection to the server is gone (the
    // statement may not have reached it); anything else was refused.
    DbError(const QString &message, int code, const QString &sqlState = {}, bool connectionLost = false);
    QString message() const { return m_message; }
    int code() const { return m_code; }
    QString sqlState() const { return m_sqlState; }
    bool connectionLost() const { return m_connectionLost; }

private:
    QString m_message;
    int m_code;
    QString m_sqlState;
    bool m_connectionLost = false;
};

// A write refused because a row it depends on no longer exists (another
// copy of the program deleted it); nothing was changed.
class RowGoneError : public DbError {
public:
    explicit RowGoneError(const QString &message) : DbError(message, 0) {}
};
