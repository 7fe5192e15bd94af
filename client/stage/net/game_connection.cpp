// The game connection's index, ciphers and login facts.
#include "client/stage/net/game_connection.h"

#include "platform/net/net.h"

int GameConnectionIndex = 0;

StageLoginFacts& GetStageLoginFacts() {
    static StageLoginFacts facts;
    return facts;
}

void SelectGameCiphers(int handle) {
    bool off = GetStageLoginFacts().ciphersOff;
    NetSetSendCipher(handle, off ? 0 : kGameSendCipher);
    NetSetRecvCipher(handle, off ? 0 : kGameRecvCipher);
}
