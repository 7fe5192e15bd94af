// Values beside the settings that several subsystems read and write.
#include "client/app/settings/shell_settings.h"

namespace {
GameServerEndpoint g_endpoint;
bool g_quickKeyLock = false;
int g_actboardHideDate = 0;
}  // namespace

GameServerEndpoint& GetGameServerEndpoint() { return g_endpoint; }
bool GetQuickKeyLock() { return g_quickKeyLock; }
void SetQuickKeyLock(bool on) { g_quickKeyLock = on; }
int GetActboardHideDate() { return g_actboardHideDate; }
void SetActboardHideDate(int date) { g_actboardHideDate = date; }
