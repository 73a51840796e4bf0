/*
 * Builds the error, keeping the message both as a QString and, UTF-8 encoded, as what().
 */
#include "data/DbError.h"

DbError::DbError(const QString &message, int code, const QString &sqlState, bool connectionLost)
    : std::runtime_error(message.toStdString()), m_message(message), m_code(code), m_sqlState(sqlState),
      m_connectionLost(connectionLost)
{
}
