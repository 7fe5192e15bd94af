// The mini-game framework's common base.
#include "client/progression/minigame/mini_game.h"

#include <cstring>

#include "client/ui/wnd/wnd_manager.h"
#include "engine/core/byte_reader.h"
#include "engine/util/client_utils.h"

namespace {
// The class of each kind (CMiniGame01 to CMiniGame04) registers its factory here.
struct MiniGameKindRow {
    int kind;
    MiniGameFactory factory;
};
std::array<MiniGameKindRow, kMiniGameKinds> gMiniGameKinds = {{{1, nullptr}, {2, nullptr}, {3, nullptr}, {4, nullptr}}};
}  // namespace

bool RegisterMiniGameKind(int kind, MiniGameFactory factory) {
    for (MiniGameKindRow& row : gMiniGameKinds)
        if (row.kind == kind) {
            row.factory = factory;
            return true;
        }
    return false;
}

std::unique_ptr<CMiniGame> MakeMiniGame(int kind, CWndManagerEx* wnd, CStageProc* proc) {
    for (const MiniGameKindRow& row : gMiniGameKinds)
        if (row.kind == kind && row.factory) {
            std::unique_ptr<CMiniGame> game = row.factory(wnd, proc);
            if (game) game->kind_ = kind;
            return game;
        }
    return nullptr;
}

MiniGamePlayer DecodeMiniGamePlayer(std::span<const uint8_t, kMiniGamePlayerRecord> record) {
    MiniGamePlayer player;
    ByteReader reader(record.data(), record.size());
    player.id = reader.u32(0);
    // The field may lack its zero byte: a terminated copy, then whole characters up to 32 bytes.
    char field[kMiniGamePlayerRecord - 4 + 1] = {};
    std::memcpy(field, record.data() + 4, kMiniGamePlayerRecord - 4);
    StrCopyN(player.name, field, int(sizeof player.name - 1));
    return player;
}

CMiniGame::~CMiniGame() {
    if (wnd_ && windowHandle) wnd_->DestroyWnd(windowHandle);
}
