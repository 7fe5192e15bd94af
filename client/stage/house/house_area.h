// The house area of the game world: the house and furniture messages (318 to 330, 333), the
// placement of one piece of furniture and the rebuild of the house's furniture from the server's
// records, the house-info values and flags. The furniture itself is kept by the furniture store
// of the social records (reached through the proc's social rows).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "client/stage/house/house_records.h"
#include "client/stage/net/msg_reader.h"
#include "client/ui/wnd/wnd_handle.h"

class CStageProc;
class CWndBase;

// The proof of a house password that the requests carry: the hex MD5 of the hex MD5 of the
// password as typed, 32 digits and a zero byte; an empty password gives an empty text (all zero).
// The intermediate digests are wiped; the caller wipes the proof (WipeHousePassword) once the
// request is built, and every buffer that held the typed password.
std::array<uint8_t, 33> HousePasswordDigest(const char* password);
void WipeHousePassword(void* data, size_t size);

class HouseArea {
public:
    // Texts: the furniture limit of the house level.
    static constexpr int kFurnitureLimitText = 2445;
    // Items of this type are furniture; the house kinds without idle animations.
    static constexpr int kFurnitureItemType = 58;
    static constexpr uint32_t kStillHouseKinds[] = {7805, 7806, 7807};
    static constexpr int kFurnitureTitleControl = 27084;

    explicit HouseArea(CStageProc& proc) : proc_(proc) {}

    // The message handlers (stage_messages.def, area House).
    void OnFurnitureInfo(StageMessage message);
    void OnHouseRefresh(StageMessage message);
    void OnHouseAppear(StageMessage message);
    void OnNoop321(StageMessage message);
    void OnHouseState(StageMessage message);
    void OnHousePetSlot(StageMessage message);
    void OnHouseMobGenSlot(StageMessage message);
    void OnHouseCastVote(StageMessage message);
    void OnHouseViewVote(StageMessage message);
    void OnHousePasswordList(StageMessage message);
    void OnHouseInfo(StageMessage message);
    void OnHouseOwner(StageMessage message);
    void OnFurnitureList(StageMessage message);

    // Places or moves one piece (the placement's serial, mirror flag as the facing, position in
    // map pixels, item id, look byte, count and expiry). A piece whose position lies outside the
    // map, whose item is no furniture or whose object cannot be made is not placed (its pending
    // record stays). A piece placed by a click takes down the piece of its kind standing in the
    // slot it snaps to (one slot holds one piece). True when a piece was placed or moved.
    bool PlaceFurniture(const HouseFurnitureRecord& placement, bool byClick = false);
    // Every placed piece taken away, the pending pieces reset to the two default base pieces, then
    // the records placed in order and the default room and kind-9 piece placed when none came.
    void RebuildFurniture(std::span<const HouseFurnitureRecord> records);

    // A room (kind 10, with a room map) or base piece (kind 9) of the own bag slot replaces the
    // placed piece of its kind at (0, 0); a room enters the current map again with its room.
    // False, and nothing changed, without the own character, an item of that kind or a room map.
    bool UseRoomFurniture(int slot) { return UseBaseFurniture(slot, kRoomFurnitureKind); }
    bool UseFloorFurniture(int slot) { return UseBaseFurniture(slot, kBaseFurnitureKind); }
    // The furniture kind (decorate) of an item, 0 when it has no furniture record.
    static int FurnitureKindOf(uint32_t itemId);

    // The requests (the windows' controls named in house_requests.cpp). Saving sends the house
    // name filtered and one record for every placed piece whose object exists; recycling the
    // data words of the window's five recycle slots; a vote note its filtered text (256 bytes at
    // most); a page change by -1 or +1 (or to a page) only to a page from 1 to total / 30 + 1;
    // a visit to the selected note's sender when the visit button holds that sender's id; a visit
    // to the selected house of the house ranking.
    void SendSaveFurniture();
    void SendFurnitureRecycle(WndHandle window);
    void SendTryCastVote(const char* text);
    void SendVoteNoteChangePage(int value, bool absolute);
    void SendTryGoToSenderHouse(WndHandle window);
    void SendGoToBillboardHouse();
    // The vote-note window: the page's notes listed (running number, sender, time in local time),
    // the first selected and shown, the pager laid out; the selected note's sender and text and
    // the visit button (disabled for the own notes); the page buttons around the current page.
    void UpdateVoteNoteList(WndHandle window);
    void SelectVoteNoteList(WndHandle window);
    void UpdateVoteNotePager(WndHandle window, int page, int pages);

    // The yard of a house map for its level: decorations, posts and the house object from the
    // origin in map pixels; the handles of the objects made, in making order.
    std::vector<uint32_t> BuildHouseYard(int x0, int y0, int level);

    const HouseInfo& Info() const { return info_; }
    bool HouseFlag() const { return houseFlag_; }
    // The vote-note page shown (1 to 1000 once a page came), the total notes and the page's count.
    int VotePage() const { return votePage_; }
    uint32_t VoteTotal() const { return voteTotal_; }
    int VoteCount() const { return voteCount_; }

private:
    // The window named by a Lua global, else null.
    CWndBase* GlobalWnd(const char* name) const;
    bool UseBaseFurniture(int slot, int kind);
    // The placed piece of the kind at exactly (x, y), other than `keep`, taken down.
    void TakeDownFurnitureAt(int x, int y, int kind, uint32_t keep);

    CStageProc& proc_;
    HouseInfo info_;
    bool houseFlag_ = false;
    int votePage_ = 0;
    uint32_t voteTotal_ = 0;
    int voteCount_ = 0;
};
