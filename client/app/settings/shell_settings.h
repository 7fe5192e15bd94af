// Values beside the settings that several subsystems read and write: the game server endpoint
// (filled by the "-IP"/"-Port" options and the character proc, read by the game world), the
// quick-key lock and the activity board's hide date (read from and written to "veyrun.ini").
#pragma once

struct GameServerEndpoint {
    char address[16] = "127.0.0.1";
    int port = 6901;
};
GameServerEndpoint& GetGameServerEndpoint();

bool GetQuickKeyLock();
void SetQuickKeyLock(bool on);
int GetActboardHideDate();
void SetActboardHideDate(int date);
