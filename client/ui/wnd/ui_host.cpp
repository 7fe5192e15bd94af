// The registered UiHost.
#include "client/ui/wnd/ui_host.h"

namespace {
// Keeps one borrowed UiHost pointer that the three query functions test before each call, so they
// work before registration.
UiHost* g_host = nullptr;
}  // namespace

void SetUiHost(UiHost* host) { g_host = host; }
UiHost* GetUiHost() { return g_host; }
uint32_t UiLogicTickCount() { return g_host ? g_host->LogicTickCount() : 0; }
bool UiDebugEnabled() { return g_host && g_host->DebugEnabled(); }
bool UiShadowSwitch() { return g_host && g_host->ShadowSwitch(); }
