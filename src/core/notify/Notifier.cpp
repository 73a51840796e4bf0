#include "notify/Notifier.h"

namespace {
Notifier *g_notifier = nullptr;

class SilentNotifier final : public Notifier {
public:
    void showPopup(const QString &, PopupKind) override { }
    void showLinkPopup(const QString &, const QString &) override { }
};
} // namespace

Notifier &Notifier::current()
{
    static SilentNotifier silent;
    return g_notifier ? *g_notifier : silent;
}

void Notifier::install(Notifier *notifier) { g_notifier = notifier; }
