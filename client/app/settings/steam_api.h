// The Steam layer. The Steam runtime does not exist on this platform: initialisation fails, both
// interfaces are null and the shut-down does nothing. Tests may stand interfaces in.
#pragma once
#include <cstdint>

class ISteamUser {
public:
    virtual ~ISteamUser() = default;
    virtual uint64_t GetSteamID() = 0;
    virtual bool BLoggedOn() = 0;
};

class ISteamUtils {
public:
    virtual ~ISteamUtils() = default;
    virtual bool IsOverlayEnabled() = 0;
    virtual uint32_t GetAppID() = 0;
};

bool InitSteamApi();
ISteamUser* GetSteamUser();
ISteamUtils* GetSteamUtils();
void SteamApiShutdown();

// Tests: interfaces answered by GetSteamUser and GetSteamUtils (null: none, as on this platform).
void SetSteamInterfaces(ISteamUser* user, ISteamUtils* utils);

// Windows version code from the second line of the "ver" command's answer (e.g.
// "Microsoft Windows [Version 10.0.22631.2428]"): major and minor times 100, 11 for 10.0 with a
// build above 21999; 0 when the line is not recognised.
int WindowsVersionCodeFromVerLine(const char* line);
