// Fuzz target: the house furniture store and room grid over server bytes. The first 9 bytes
// choose the house size and the grid's origin; the rest is a furniture message (319 form) or a
// vote-note page (327 form, when the first byte is odd) decoded by the stage's own decoders.
// Every record is placed, tested against the grid (wall side, snap, placement by kind), stashed
// and removed again; a page is stored and read back.
// fuzz-link: client_social
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "client/data/tables/item_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/social/house/house_furniture.h"
#include "client/stage/net/house_messages.h"
#include "client/stage/net/msg_reader.h"

namespace {

int32_t HouseGridI32(const uint8_t* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Items 1 to 12 of type 58 naming Furniture records of every placement kind and category.
    kItemTable.store->Allocate(size_t(kItemTable.max));
    kFurnitureTable.store->Allocate(size_t(kFurnitureTable.max));
    const int decorates[] = {1, 2, 3, 4, 5, 6, 9, 10, 7, 0, 4, 6};
    const int types[] = {1, 2, 301, 302, 4, 5, 601, 602, 603, 604, 605, 607};
    for (int k = 0; k < 12; ++k) {
        auto* f = static_cast<FurnitureDefine*>(kFurnitureTable.store->NewRecord());
        f->decorate = decorates[k];
        f->type = types[k];
        f->score = k * 1000;
        kFurnitureTable.store->Place(k + 1, f);
        auto* item = static_cast<ItemDefine*>(kItemTable.store->NewRecord());
        item->type = 58;
        item->param1 = k + 1;
        item->outlook = 6600 + k;
        kItemTable.store->Place(k + 1, item);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9 || size > 65535 + 9) return 0;
    CHouseFurniture house;
    house.houseSize = data[0] >> 1;
    house.originX = HouseGridI32(data + 1);
    house.originY = HouseGridI32(data + 5);
    MsgReader reader(data + 9, size - 9);
    if (data[0] & 1) {
        HouseViewVoteRecord page{};
        DecodeHouseViewVote(reader, page);
        if (!reader.ok()) return 0;
        if (house.voteNotes.SetPage(page.page, page.total, int(page.notes.size()), page.notes.data()))
            for (int k = 0; k < 256; ++k)
                if (const HouseVoteNote* note = house.voteNotes.GetNote(k)) (void)std::strlen(note->text);
        return 0;
    }
    HouseRefreshRecord message{};
    DecodeHouseRefresh(reader, message);
    if (!reader.ok()) return 0;
    uint32_t key = 1;
    for (HouseFurnitureRecord r : message.records) {
        // Item ids folded onto the fixture's items (and a few missing ones).
        r.itemId %= 14;
        house.Insert(key, r);
        int x = r.x, y = r.y, flip = r.mirrored;
        (void)house.TestWallSide(x, y);
        (void)house.CanPlace(r.itemId, x, y);
        (void)house.CanPlace(r.itemId, int16_t(r.x), int16_t(r.y));
        for (int decorate : {1, 2, 4}) {
            int sx = x, sy = y;
            (void)house.SnapPosition(decorate, &sx, &sy, &flip);
        }
        (void)house.FindKeyAt(x, y, r.look & 15);
        (void)house.IsGroupHidden(r.look);
        house.StashCopy(key);
        ++key;
    }
    (void)house.GetScore();
    (void)house.CountCategories();
    (void)house.GetPendingReturnCount();
    for (int category : {31, 32, 61, 62, 63, 64, 601}) (void)house.HasPendingOfCategory(category);
    for (const HouseFurnitureRecord& r : message.records) house.RemovePending(r.Serial(), r.look & 15);
    house.Clear();
    return 0;
}
