// Launcher start-up and the headless update.
#include "launcher/launcher_app.h"

#include <csignal>
#include <cstdio>

#include "launcher/ini_documents.h"
#include "launcher/launcher_strings.h"
#include "launcher/net_view.h"
#include "launcher/online_update.h"
#include "launcher/patch_log.h"

namespace {
COnlineUpdate* volatile g_running = nullptr;

void OnStopSignal(int) {
    if (COnlineUpdate* u = g_running) u->RequestCancel();  // the run stops with status 12
}
}  // namespace

void LoadUiLanguage() {
    int value = ReadIniFileInt("language.ini", "SETTING", "Language", 0);
    ResourceLanguageId = ResourceLanguageFromIndex(value);
    CurrentLanguage = value >= 1 && value <= 4 ? value : 1;
}

int RunHeadlessUpdate() {
    LoadUiLanguage();
    ReadUpdateSettings(GlobalUpdateSettings());
    GameProfile profile;
    if (!ReadGameProfile(profile)) {
        fprintf(stderr, "%s\n", LauncherText(ResourceLanguageId, 19).c_str());
        return 19;
    }
    CNetView view;
    COnlineUpdate update(profile, [](const GameProfile& p) { WriteGameProfile(p, GlobalUpdateSettings()); }, &view);
    g_running = &update;
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    update.StartThread();
    update.Join();
    g_running = nullptr;
    printf("status=%d %s\n", update.StatusCode.load(), update.GetStatusText().c_str());
    if (update.Failed) return update.StatusCode > 0 ? update.StatusCode.load() : 1;
    return 0;
}
