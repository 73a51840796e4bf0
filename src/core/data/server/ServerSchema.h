#pragma once
// The contract book on a PostgreSQL server: the same nine tables and seed
// rows as a new file book, written in the server's dialect, and the SQL
// functions our statements use from SQLite.

#include <QString>

class PgConnection;

// Creates the tables, the link indexes, the functions and the seed rows in
// the connection's current schema, in one transaction (a savepoint inside
// an open one). Must run where no book is yet. Throws DbError.
void createServerSchema(PgConnection &conn);

// Creates (or replaces) only the SQL functions, in their own schema
// (kFunctionSchema, usable by every role), and drops those an earlier
// version made in public. Throws DbError.
void createServerFunctions(PgConnection &conn);

// Makes those of our own tables (ownBookTables) the book lacks, with their
// indexes; true when it made one. Throws DbError.
bool createOwnTables(PgConnection &conn);

// Whether the connection's role owns the book (its contract table) or acts
// as a role that does: only such a role may create in it.
bool ownsServerBook(PgConnection &conn);

// Run when a book is opened: its owner gives it what this version expects
// (every table of our own, the functions in their schema); any other role
// changes nothing and works with what is there. Throws DbError.
void prepareServerBook(PgConnection &conn);

// The channel a server book's writes are announced on: each statement that
// changes a table the lists show sends NOTIFY with the table's name.
inline constexpr char kBookChangesChannel[] = "vesk_book";

// Gives every table the lists, the group tree and the overview read (the
// book's tables and its Vesk… tables) the trigger that announces changes on
// kBookChangesChannel. Does nothing when each has it already, so a role that
// may not create triggers opens a prepared book unharmed. Throws DbError.
void ensureChangeNotices(PgConnection &conn);

// A CREATE TABLE statement of a file book in the server's dialect: [Name]
// becomes "name" (the name an unquoted Name means on the server, so the
// stores' statements find it as written) and the declared types their
// server types; quoted names and strings are left as written.
QString serverDialect(const QString &createSql);

// A name as the server folds it when written unquoted: ASCII letters in
// lower case.
QString serverName(const QString &name);
