// The game connection's index, ciphers and login facts.
#include "client/stage/net/game_connection.h"

#include "client/app/settings/login_state.h"
#include "platform/net/net.h"

int GameConnectionIndex = 0;

StageLoginFacts& GetStageLoginFacts() {
    static StageLoginFacts facts;
    return facts;
}

void SelectGameCiphers(int handle) {
    // The login's ciphers-off answer holds for the game connection too.
    const bool off = GetStageLoginFacts().ciphersOff || GetLoginState().ciphersOff;
    NetSetSendCipher(handle, off ? 0 : kGameSendCipher);
    NetSetRecvCipher(handle, off ? 0 : kGameRecvCipher);
}
