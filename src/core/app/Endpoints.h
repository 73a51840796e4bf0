#pragma once
// The maker's addresses the Help menu and the status bar link open.

#include <QString>

namespace Endpoints {
inline QString webSite() { return QStringLiteral("http://www.veskcont.com"); }
inline QString forum() { return webSite() + QStringLiteral("/bbs"); }
inline QString customSoftware() { return webSite() + QStringLiteral("/custom/custom.html"); }
inline QString supportMail() { return QStringLiteral("support@veskcont.com"); }
} // namespace Endpoints
