// The mini-game framework's common base and the table of game kinds.
#include "client/progression/minigame/mini_game.h"

#include <cstring>

#include "client/progression/minigame/card_game.h"
#include "client/progression/minigame/flipping_stones.h"
#include "client/progression/minigame/number_grid.h"
#include "client/progression/minigame/stone_game.h"
#include "client/stage/net/request_writer.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/maps/map_marks.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/core/byte_reader.h"
#include "engine/util/client_utils.h"

namespace {
// Maps each kind number to a factory through a table that can be changed at run time, and supplies
// what the games built on the base share. MakeMiniGame finds the row, lets its factory build the
// game and stamps the kind on the result. From then on a game reaches its controls through
// windowHandle, so the control helpers quietly do nothing while no window is set. Its pictures
// live in sprites_, and a game holds them by handle, with 0 meaning none.
struct MiniGameKindRow {
    int kind;
    MiniGameFactory factory;
};
// Kept constant beside the working copy so that ResetMiniGameKinds has something to restore from.
constexpr std::array<MiniGameKindRow, kMiniGameKinds> kOwnKinds = {{{1, &MakeStoneGame}, {2, &MakeNumberGame}, {3, &MakeCardGame}, {4, &MakeFlippingGame}}};
std::array<MiniGameKindRow, kMiniGameKinds> gMiniGameKinds = kOwnKinds;

// The pictures draw above the window's own controls.
constexpr int32_t kPictureDepth = 4000;
}  // namespace

// Rows are overwritten, not added or erased: a null factory removes a kind while its row stays, so
// the same kind can be registered again later.
bool RegisterMiniGameKind(int kind, MiniGameFactory factory) {
    for (MiniGameKindRow& row : gMiniGameKinds)
        if (row.kind == kind) {
            row.factory = factory;
            return true;
        }
    return false;
}

void ResetMiniGameKinds() { gMiniGameKinds = kOwnKinds; }

// A row with a null factory is passed over, so a removed kind ends in the same nullptr as an
// unknown one. Factories are not told the kind; it is set here afterwards, which means gameKind()
// still answers 0 inside a game's constructor.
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
    // Copies 33 name bytes into a zeroed buffer of 34, so the last byte stays zero even when the
    // field is full.
    std::memcpy(field, record.data() + 4, kMiniGamePlayerRecord - 4);
    StrCopyN(player.name, field, int(sizeof player.name - 1));
    return player;
}

// The game's own sprite manager is set up as the world's, with the shape table of its pieces.
CMiniGame::CMiniGame(CWndManagerEx* wnd, CStageProc* proc)
    : wnd_(wnd), proc_(proc), sprites_(std::make_unique<CSpriteManager>()) {
    sprites_->Init();
    sprites_->ReadStablesFile("setting\\stables.dat");
}

// The window belongs to the manager, so it has to be destroyed by handle here; a handle of 0 means
// none was set.
CMiniGame::~CMiniGame() {
    if (wnd_ && windowHandle) wnd_->DestroyWnd(windowHandle);
    sprites_->DeleteAll();
}

void CMiniGame::Draw(int x, int y) { sprites_->DrawAllOffset(x, y); }

void CMiniGame::Process() { sprites_->UpdateAll(); }

// Sprite positions are 16.16 fixed point, and the shift drops the fraction, rounding towards minus
// infinity. The cast relies on this manager's draw list holding nothing but sprites.
std::vector<MiniGamePicture> CMiniGame::Pictures() const {
    std::vector<MiniGamePicture> out;
    for (CRoomCell* c = sprites_->drawList.head; c; c = c->drawLinks.next) {
        auto* o = static_cast<CSprite*>(c);
        out.push_back({o->objectId, o->x >> 16, o->y >> 16});
    }
    return out;
}

void CMiniGame::DeletePictures() { sprites_->DeleteAll(); }

// The range is tested before the array is touched, so a caller can pass a number derived from a
// message, such as result - 1.
bool CMiniGame::IsOwnRecord(int64_t index) const {
    return index >= 0 && index < int64_t(players.size()) && players[size_t(index)].id == ownId;
}

WndHandle CMiniGame::CreateGameWindow(int defId) {
    CWndBase* window = wnd_ ? wnd_->CreateWnd(defId, 0, 0, nullptr) : nullptr;
    return window ? window->handle : 0;
}

// Looks the control up anew on each call instead of keeping a pointer, so no pointer can outlive
// its window here.
CWndBase* CMiniGame::Control(int defId) const {
    if (!wnd_ || !windowHandle) return nullptr;
    return maps::ChildOf(wnd_, wnd_->GetWnd(windowHandle), defId);
}

void CMiniGame::SetControlIcon(int defId, int icon) const {
    if (CWndBase* c = Control(defId)) c->SetIcon(icon, nullptr);
}

void CMiniGame::EnableControl(int defId, bool enable) const {
    if (CWndBase* c = Control(defId)) c->Enable(enable);
}

void CMiniGame::ShowControl(int defId, bool show) const {
    if (CWndBase* c = Control(defId)) c->Show(show);
}

// The cast gives null both for a missing control and for one that is not a static, and either way
// the text is dropped.
void CMiniGame::SetControlText(int defId, const std::string& text) const {
    if (auto* c = dynamic_cast<CWndStatic*>(Control(defId))) c->SetText(text.c_str());
}

void CMiniGame::SetNumberDisplay(int defId, int32_t value, uint32_t format) const {
    if (auto* c = dynamic_cast<CWndStatic*>(Control(defId))) c->SetNumber(uint32_t(value), format);
}

CWndBase* CMiniGame::CreateChildWindow(int defId) const {
    if (wnd_ && windowHandle && wnd_->GetWnd(windowHandle)) return wnd_->CreateWnd(defId, windowHandle, 0, nullptr);
    return nullptr;
}

// Turns pixels into 16.16 fixed point. Shifting as unsigned keeps the bits of a negative place: -1
// becomes 0xFFFF0000, which Pictures() reads back as -1.
uint32_t CMiniGame::CreatePicture(int32_t objectId, int x, int y) {
    CSprite* o = sprites_->CreateObject(objectId, 0, int32_t(uint32_t(x) << 16), int32_t(uint32_t(y) << 16), 0, 0);
    if (!o) return 0;
    o->drawLayer = kPictureDepth;
    return o->handle;
}

void CMiniGame::DeletePicture(uint32_t handle) {
    if (handle) sprites_->DeleteObject(handle);
}

// The length is not worked out from the values, so the caller must keep the two in step: 4 bytes
// plus 4 per value, for example 12 for two values.
void CMiniGame::SendGameRequest(int subCommand, int64_t length, std::span<const int32_t> values) const {
    RequestWriter request = RequestWriter::GameCommand(subCommand, length, true);
    for (size_t i = 0; i < values.size(); ++i) request.u32(4 + 4 * i, uint32_t(values[i]));
    SendRequest(request);
}
