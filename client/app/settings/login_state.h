// The login results and choices that outlive the login proc: one process-wide set, written by
// the login proc and the command line's automatic login, read by the character, relogin and
// subset procs and the game world.
#pragma once
#include <string>

#include "client/app/net/login_messages.h"

struct LoginEndpoint {
    char address[16] = {};
    int port = 0;
};

struct LoginState {
    int connection = 0;           // login server connection, 0 when none
    char account[21] = {};        // lower-cased by the login proc
    char password[33] = {};
    // The automatic login (debug only, once per run): account and password from "-login" or
    // VEYRUN_LOGIN wait in account and password for the login proc; autoSlot (0 to 2, -1 none)
    // is the slot the character proc enters.
    bool autoLogin = false;
    int autoSlot = -1;
    // Debug test hooks, once per run: "-weblogin" starts a web login at the login proc's Init;
    // "-login" without an account logs in with the remembered login when one is held.
    bool autoWebLogin = false;
    bool autoRemembered = false;
    bool webLogin = false;
    char verificationCode[513] = {};
    bool remembered = false;
    std::string token;
    bool ciphersOff = false;
    int serverRow = -1;           // chosen row of the server list
    int serverId = 0;
    int connectedRow = -1;
    LoginEndpoint loginEndpoint;
    LoginEndpoint pictureEndpoint;
    int channel = 0;
    bool secondPassword = false;
    // The game world's second-password hint (window definition 24150) was made in this run: it
    // is shown once per run, not once per entry into the world.
    bool secondPasswordHintCreated = false;
    int usableSlots = 0;
    AccountBlock accountBlock;
    CharSlotInfo slotInfo[3];
    char secondNames[3][33] = {};
    int entryValue[3] = {};
    int entryByte[3] = {};
    int enteredSlot = 0;
    // The name of the character entered with (slot 0 when the entered slot is out of range).
    const char* EnteredName() const { return accountBlock.slots[enteredSlot >= 0 && enteredSlot < 3 ? enteredSlot : 0].name; }
    int announcementNumber = 0;
    std::string announcementText;
    int storedAnnouncementNumber = 0;
    std::string versionText = "0.0.0.0";
    bool agreementShown = false;
    // Why the game world could not enter a map: the character selection shows it once in a box.
    std::string worldError;
};

LoginState& GetLoginState();
