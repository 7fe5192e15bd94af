// The game connection: its index in the network library, the cipher choice when it is opened,
// and what the stage reads of the login (the ciphers-off flag, the account's second password).
#pragma once

// The handle of the game connection (0 while there is none); written when the stage connects,
// used by every request.
extern int GameConnectionIndex;

// What the stage reads of the login. The login procs' state takes this over once it exists;
// until then these values are set by the program's login hook and by tests.
struct StageLoginFacts {
    bool ciphersOff = false;         // the login switched the ciphers off
    bool hasSecondPassword = false;  // the account block's second-password flag
};
StageLoginFacts& GetStageLoginFacts();

// Cipher kinds of the game connection: 101 (rolling XOR) for sending and 1 (XOR) for receiving,
// or 0 for both once the login switched the ciphers off.
constexpr int kGameSendCipher = 101;
constexpr int kGameRecvCipher = 1;
void SelectGameCiphers(int handle);
