#pragma once
// Object names of the help window and its controls.

#include <QString>

namespace ObjectNames {
inline const QString hlpWindow = QStringLiteral("hlpWindow");
inline const QString hlpTopics = QStringLiteral("hlpTopics");
inline const QString hlpBrowser = QStringLiteral("hlpBrowser");
inline const QString hlpBack = QStringLiteral("hlpBack");
inline const QString hlpForward = QStringLiteral("hlpForward");
} // namespace ObjectNames
