#pragma once
// COPY … FROM STDIN sent in pieces: the rows never sit whole in memory.
// Ended without finish() (a throw on the way), the COPY fails and changes nothing.

#include <QByteArray>
#include <QString>

class PgConnection;

class PgCopyIn {
public:
    PgCopyIn(PgConnection &conn, const QString &sql);
    ~PgCopyIn();
    PgCopyIn(const PgCopyIn &) = delete;
    PgCopyIn &operator=(const PgCopyIn &) = delete;
    void write(const QByteArray &data);
    void finish();

private:
    void end(const char *error);

    PgConnection &m_conn;
    bool m_open = false;
};
