// The registered game services.
#include "client/ui/wnd/game_services.h"

namespace {
UiGameServices* g_services = nullptr;
}  // namespace

void SetUiGameServices(UiGameServices* services) { g_services = services; }
UiGameServices* GetUiGameServices() { return g_services; }
