#pragma once
// Object names of the desktop integration's menu commands.

#include <QString>

namespace ObjectNames {
inline const QString tbxtm4 = QStringLiteral("tbxtm4");             // "桌面"
inline const QString tbxtm3 = QStringLiteral("tbxtm3");             // "开始菜单"
inline const QString tbxtm2 = QStringLiteral("tbxtm2");             // "快速启动栏"
inline const QString TBXItem40 = QStringLiteral("TBXItem40");       // "重建文件关联"
inline const QString mnuShortcuts = QStringLiteral("mnuShortcuts"); // "建立快捷方式"
} // namespace ObjectNames
