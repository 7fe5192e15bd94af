// The character area's handlers: the own character (message 2) and its later data (28, 66,
// 341), the summoned pet's data (101, 102), the quick commands (91), the emotes (92) and the own
// item list (26).
#include "client/stage/character/character_area.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "client/app/procs/login_proc.h"
#include "client/stage/char_info_wnd.h"
#include "client/stage/events/events_area.h"
#include "client/stage/net/character_messages.h"
#include "client/stage/net/enter_messages.h"
#include "client/stage/net/item_messages.h"
#include "client/stage/stage_features.h"
#include "client/stage/stage_ui.h"
#include "client/stage/net/message_table.h"
#include "client/stage/stage_places.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/world/chars/char_object.h"
#include "client/data/strings/msg_format.h"
#include "client/data/tables/item_tables.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_static.h"
#include "engine/util/format_checked.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/world/chars/player_object.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"
#include "client/world/maps/map_marks.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/timing/engine_math.h"
#include "engine/util/client_utils.h"

namespace {

constexpr int kDeadActionState = 7;
// Controls of WND_PET_RESURRECT, which OnPetResurrect looks up once the script has made that
// window.
constexpr int kPetResurrectProgress = 2967, kPetResurrectCost = 2966;
// The number mode of the pet cost: an unsigned number read through its binding.
constexpr uint32_t kPetCostNumberMode = kWndTextUnsigned | kWndTextByRef;

// A window counts as closed when the global names none, when it is hidden itself, or when an
// ancestor is hidden though its own flag still says visible.
bool IsWndOpen(CWndManager* manager, const char* name) {
    CWndBase* wnd = maps::WindowOfGlobal(manager, name);
    return wnd && wnd->visible && !wnd->HasHiddenAncestor();
}

}  // namespace

// Message 2 fills the map object first, then the kept values and the mirror, then the windows, and
// last restores what SaveOverMapChange kept. When no object can be had it returns before changing
// anything here, so the arrival of the entry part is not reported either. The casts may fail on
// their own: the steps that need no character or player data still run without them.
void CharacterArea::OnSelfAppear(StageMessage message) {
    DecodeThenApply<SelfAppearRecord>(message, DecodeSelfAppear, [this](const SelfAppearRecord& m) {
        CSprite* own = context_.GetOrCreatePlayerObject(m.serverId, true);
        if (!own) {
            TraceRecord("StageProc:noOwnCharacter", nullptr, int32_t(m.serverId));
            return;
        }
        if (auto* net = dynamic_cast<CNetObject*>(own)) {
            net->status = m.stateFlags;
            net->tableId = int32_t(m.characterId);
            CopyMessageText(net->name, m.name);
        }
        context_.SetObjectCell(own, m.cellX, m.cellY, true);
        own->SetDirection(FacingAngle(m.facing));
        auto* ch = dynamic_cast<CCharObject*>(own);
        CPlayerData* data = ch ? ch->PlayerData() : nullptr;
        if (ch) {
            ch->stateWord1 = m.stateFlags;
            ch->side = m.relation;
            ch->npcLook = int32_t(m.shape);
            ch->SetLookBytes({m.body, m.hair, m.height, m.colour, m.hairColour});
            ch->pairC = m.pairC;
            ch->level = int32_t(m.level);
            ch->hp = int32_t(m.stats.hp), ch->attrCode1 = int32_t(m.stats.hpMax);
            ch->costPool1 = int32_t(m.stats.mp), ch->attrCode3 = int32_t(m.stats.mpMax);
            ch->costPool2 = int32_t(m.stats.attribute4);
        }
        keptValue = keptValue2 = m.keptValue;
        playerByte = m.playerByte;
        if (data) {
            data->SetEventValue64(2, m.experience);
            data->SetEventValue64(0, m.experienceLow);
            data->SetEventValue64(1, m.experienceHigh);
            data->attrCode51 = m.attribute51;
            data->attrCode49 = int32_t(m.attribute49);
            data->attrCode50 = int32_t(m.attribute50);
            data->attrCode7 = int32_t(m.attribute7);
            data->attrCode6 = int32_t(m.attribute6);
            data->attrCode52 = int32_t(m.attribute52);
        }
        // TakeStats only fills `stats`; the mirror follows at MirrorStats below, which reads
        // `stats` and so must come later.
        TakeStats(m.stats, m.resist.data());
        if (data) {
            data->CopyDataBlock(m.playerData);
            data->CopySecondBlock(m.playerData2);
        }
        EventsArea& lists = context_.EventLists();
        lists.recipeBits.reset();
        // Recipe n is bit n % 8 of byte n / 8, lowest bit first: recipe 10 is bit 2 of byte 1. The
        // loop ends with the shorter of the two sides, and the reset before it leaves the
        // remaining bits clear.
        for (size_t n = 0; n < lists.recipeBits.size() && n / 8 < m.recipes.size(); ++n)
            lists.recipeBits.set(n, (m.recipes[n / 8] >> (n % 8)) & 1);
        value64 = m.value64Low;
        playerByte2 = m.playerByte2;
        GetLua().SetGlobalInt("EQUIP_WEAPON_SET", m.weaponSet);
        lists.returnStage = m.returnStage;
        lists.recordedPosition = {m.recordedStage, m.recordedX, m.recordedY};
        GetStageUi().ShowRoundKillBoard(int32_t(m.killBoardFirst), int32_t(m.killBoardSecond), false);
        stageKind = m.stageKind;
        globalMapFlag = m.globalMapFlag;
        OwnMirror& mirror = context_.Mirror();
        mirror.level = int32_t(m.level);
        mirror.experience = m.experience, mirror.experienceLow = m.experienceLow, mirror.experienceHigh = m.experienceHigh;
        mirror.attribute49 = int32_t(m.attribute49), mirror.attribute50 = int32_t(m.attribute50);
        mirror.attribute51 = m.attribute51, mirror.attribute52 = int32_t(m.attribute52);
        MirrorStats(m.attribute6, m.attribute7);
        TakeSkills(m.skills.data(), data);
        own_.actionState = m.actionState;
        // The handlers of the stats, the data blocks and the item messages return at once while
        // OwnCharacter() is null, so this call is what lets them take effect.
        context_.SetOwnCharacter(own);
        context_.ResetOwnContainers();
        GetStageUi().InitCharInfoWnd();
        ShowStatArrows(context_.Windows(), mirror);
        // Attribute 4 is split by the divisor: the quotient goes to the stars here, and
        // MirrorStats puts the remainder into the mirror.
        ShowLevelStars(context_.Windows(), m.stats.attribute4 / OwnMirror::kAttribute4Divisor);
        dollSwitch_ = int(GetLua().GetGlobalInt("DollEffect"));
        // The script option is worded as a "no", so it is inverted: with the option on, the switch
        // is false and the head layer is hidden.
        dollHeadSwitch_ = !ScriptOptionOn("ShowNoHeadEQ");
        // Dressed from the (still empty) own containers; the item list (message 26) dresses it
        // again. A dead character is dressed the same way before it is shown dead.
        context_.RebuildCharLook(own);
        if (m.actionState == kDeadActionState) context_.OnCharacterDead(nullptr);
        if (IsWndOpen(context_.Windows(), "WND_FRIEND")) GetStageUi().UpdateFriendWndHead();
        GetStageUi().UpdateSkillWnds();
        own_.id = m.characterId;
        own_.body = m.body;
        // WatchInscription compares inscriptions with this name, so it has to be set before the
        // item messages are handled.
        CopyMessageText(own_.name, m.name);
        context_.ClearSummonedPetSlot();
        own_.secondPasswordSet = m.secondPasswordSet;
        GetStageUi().HideWndIfShown("WND_NPCKILLGAME");
        context_.RequestRefresh(1u);
        // The table is empty until SaveOverMapChange has run, and then the loop does nothing. It
        // sets flags and clears none, so flags already present in the player data stay.
        if (data)
            for (size_t n = 0; n < savedDoneTable.size() && n < size_t(CPlayerData::kAchievements); ++n)
                if (savedDoneTable[n] == 1) data->SetFlag(int(n), true);
        IProgressionRecords& records = context_.Progression();
        // The set kept over the map change goes in first and the block of this message second, so
        // the newer data is applied last.
        if (savedCrownBlock) records.CrownSetAll(*savedCrownBlock);
        records.CrownSetAll(m.crownBlock);
        // The cap keeps the unsigned id from turning negative as an int: 0xFFFFFFFF becomes
        // 2147483647 and not -1.
        records.CrownSetEquipped(int(std::min<uint32_t>(m.equippedCrown, 0x7FFFFFFF)));
        context_.UpdateCrownIcon(!ScriptOptionOn("NoEqCrown"));
        // Bit 0 is reported near the end, when the object, the mirror and the emptied containers
        // are in place; OnItemsAdd reports bit 1.
        context_.EntryPartArrived(1u);
        context_.UpdateCamera();
        UpdateLoginWindowTitle(context_.EnteredSlot());
    });
}

// Must run while the own character still exists, because the flags are read from its player data.
// Without player data it returns and leaves the earlier saved values as they are.
void CharacterArea::SaveOverMapChange() {
    auto* ch = dynamic_cast<CCharObject*>(context_.OwnCharacter());
    CPlayerData* data = ch ? ch->PlayerData() : nullptr;
    if (!data) return;
    std::array<uint8_t, 128> seen{};
    // When the seen set cannot be read, the older copy is dropped, so the next message 2 does not
    // restore an outdated one.
    if (context_.Progression().CrownGetSeenSet(seen)) savedCrownBlock = seen;
    else savedCrownBlock.reset();
    savedDoneTable.assign(size_t(CPlayerData::kAchievements), 0);
    for (int n = 0; n < CPlayerData::kAchievements; ++n) savedDoneTable[size_t(n)] = data->TestFlag(n) ? 1 : 0;
}

// Copies the block into `stats` and leaves the mirror alone; callers run MirrorStats afterwards.
// `resist` must point to at least kSelfResistanceCount entries. The order HP, maximum HP, MP,
// maximum MP in hpMp is the one MirrorStats indexes.
void CharacterArea::TakeStats(const SelfStatBlock& b, const SelfResistance* resist) {
    stats.hpMp = {b.hp, b.hpMax, b.mp, b.mpMax};
    stats.attribute4 = b.attribute4, stats.keptValue = b.keptValue;
    stats.current = {b.stat1, b.stat2, b.stat3, b.stat4, b.stat5, b.stat6, b.stat7, b.stat8, b.stat9};
    stats.base = {b.stat1Base, b.stat2Base, b.stat3Base, b.stat4Base, b.stat5Base,
                  b.stat6Base, b.stat7Base, b.stat8Base, b.stat9Base};
    stats.stat1Base2 = b.stat1Base2;
    for (int k = 0; k < kSelfResistanceCount; ++k) {
        stats.resistanceBase[size_t(k)] = resist[k].base;
        stats.resistanceCurrent[size_t(k)] = resist[k].current;
    }
}

// Builds the mirror from `stats`, so TakeStats has to run first. Attributes 6 and 7 are not kept
// in `stats` and are therefore passed in.
void CharacterArea::MirrorStats(uint32_t attribute6, uint32_t attribute7) {
    OwnMirror& m = context_.Mirror();
    m.hp = int32_t(stats.hpMp[0]);
    // A maximum of 0 becomes 1, here and for MP, so that a share of the maximum can be worked out
    // without dividing by zero.
    m.maxHp = stats.hpMp[1] == 0 ? 1 : int32_t(stats.hpMp[1]);
    m.mp = int32_t(stats.hpMp[2]);
    m.maxMp = stats.hpMp[3] == 0 ? 1 : int32_t(stats.hpMp[3]);
    m.attribute4 = stats.attribute4 % OwnMirror::kAttribute4Divisor;
    m.attribute4Divisor = OwnMirror::kAttribute4Divisor;
    m.attribute6 = int32_t(attribute6), m.attribute7 = int32_t(attribute7);
    // The window's positions: stat 1; stat 1's second base against its current value; stats 7,
    // 2, 3, 4, 5, 6, 8 and 9; the four resistances' bases against 0.
    size_t k = 0;
    // Writes one base and current pair and moves on, so the order of the calls decides the window
    // position. The calls below make 1 + 1 + 8 + 4 = 14 pairs, which both mirror arrays must be
    // able to hold.
    auto put = [&](uint32_t base, uint32_t current) {
        m.statBase[k] = int32_t(base), m.statCurrent[k] = int32_t(current);
        ++k;
    };
    put(stats.base[0], stats.current[0]);
    put(stats.stat1Base2, stats.current[0]);
    // The indices count from 0: 6 is stat 7 and lands at position 2, 1 is stat 2 at position 3,
    // and 8 is stat 9 at position 9. Reordering this list would show values beside the wrong
    // stats.
    for (int s : {6, 1, 2, 3, 4, 5, 7, 8}) put(stats.base[size_t(s)], stats.current[size_t(s)]);
    // The resistances take positions 10 to 13. Their current values stay in
    // stats.resistanceCurrent and are not mirrored here.
    for (uint16_t r : stats.resistanceBase) put(r, 0);
}

// Spreads the entries over the player data, the event area's lists and this area's own mirrors, so
// that these agree after a full message. With null `data` only the player data part is left out.
// The count in use starts again from 0 on each call.
void CharacterArea::TakeSkills(const SelfSkillEntry* entries, CPlayerData* data) {
    EventsArea& lists = context_.EventLists();
    skillCount = 0;
    // skillIds and skillValues2 have nine places, so the smaller of the two limits must not exceed
    // nine.
    for (int k = 0; k < kSelfSkillCount && k < EventsArea::kSkillEntries; ++k) {
        const SelfSkillEntry& e = entries[k];
        // The character's own life-skill entries, which its magic and item rules ask.
        if (data) {
            // The entry's bytes 3 to 12 as they came: two unread bytes, the value, the second value.
            LifeSkillEntry entry{e.kind, e.id, {}, uint8_t(e.inUse ? 1 : 0)};
            // Both values are written low byte first, the value to places 2 to 5 and the second
            // value to places 6 to 9. A value of 300 gives 44 in place 2 and 1 in place 3, as 44 +
            // 256 = 300. Places 0 and 1 stay zero.
            for (size_t b = 0; b < 4; ++b) {
                entry.more[2 + b] = uint8_t(e.value >> (8 * b));
                entry.more[6 + b] = uint8_t(e.value2 >> (8 * b));
            }
            data->SetLifeSkill(k, entry);
        }
        lists.skills[size_t(k)] = {e.kind, e.id, e.value, e.value2, e.inUse};
        // The list above keeps an unused entry as it came, while the mirrors take 0 for it, so
        // their readers need not test the in-use mark.
        lists.skillMirror[size_t(k)] = e.inUse ? e.value : 0;
        skillIds[size_t(k)] = e.inUse ? e.id : 0;
        skillValues2[size_t(k)] = e.inUse ? e.value2 : 0;
        if (e.inUse) ++skillCount;
    }
}

// Renews the combat values without touching the look, the containers or the skills. The own
// character is tested before decoding, and its cast is tested again inside, as the map object may
// be of another class.
void CharacterArea::OnSelfStats(StageMessage message) {
    if (!context_.OwnCharacter()) return;
    DecodeThenApply<SelfStatsRecord>(message, DecodeSelfStats, [this](const SelfStatsRecord& m) {
        auto* ch = dynamic_cast<CCharObject*>(context_.OwnCharacter());
        if (!ch) return;
        ch->hp = int32_t(m.stats.hp), ch->attrCode1 = int32_t(m.stats.hpMax);
        ch->costPool1 = int32_t(m.stats.mp), ch->attrCode3 = int32_t(m.stats.mpMax);
        ch->costPool2 = int32_t(m.stats.attribute4);
        if (CPlayerData* data = ch->PlayerData()) {
            data->attrCode7 = int32_t(m.attribute7);
            data->attrCode6 = int32_t(m.attribute6);
        }
        TakeStats(m.stats, m.resist.data());
        playerByte2 = m.playerByte2;
        // Runs after TakeStats, whose result it reads, and before ShowStatArrows, which is handed
        // the mirror.
        MirrorStats(m.attribute6, m.attribute7);
        ShowStatArrows(context_.Windows(), context_.Mirror());
        ShowLevelStars(context_.Windows(), m.stats.attribute4 / OwnMirror::kAttribute4Divisor);
    });
}

void CharacterArea::OnSelfData(StageMessage message) {
    if (!context_.OwnCharacter()) return;
    DecodeThenApply<SelfDataRecord>(message, DecodeSelfData, [this](const SelfDataRecord& m) {
        auto* ch = dynamic_cast<CCharObject*>(context_.OwnCharacter());
        CPlayerData* data = ch ? ch->PlayerData() : nullptr;
        // The whole block is copied before TakeSkills sets the life-skill entries, so the copy
        // cannot overwrite entries set from the same message. OnSelfAppear keeps the same order.
        if (data) data->CopyDataBlock(m.playerData);
        TakeSkills(m.skills.data(), data);
        GetStageUi().UpdateSkillWnds();
        GetStageUi().UpdateLifeSkillTitle();
    });
}

void CharacterArea::OnSelfDataBlocks(StageMessage message) {
    if (!context_.OwnCharacter()) return;
    DecodeThenApply<SelfDataBlocksRecord>(message, DecodeSelfDataBlocks, [this](const SelfDataBlocksRecord& m) {
        auto* ch = dynamic_cast<CCharObject*>(context_.OwnCharacter());
        CPlayerData* data = ch ? ch->PlayerData() : nullptr;
        // Without player data nothing of the message is kept, not even blocksValue.
        if (!data) return;
        data->CopyAchievementFlags(m.doneBits);
        data->CopyAchievementProgress(m.progress);
        blocksValue = m.keptValue;
    });
}

// Brings one message to four places: the pet mirror, the pet's map object, the item the pet
// belongs to, and the pet window. The object and the item may each be missing without stopping the
// rest.
void CharacterArea::OnPetData(StageMessage message) {
    DecodeThenApply<PetDataRecord>(message, DecodePetData, [this](const PetDataRecord& m) {
        // A message with 0 HP is dropped whole, so the mirror, the object, the item and the window
        // keep their former values.
        if (m.hp == 0) return;
        PetMirror& p = context_.PetValues();
        CopyMessageText(p.name, m.name);
        p.shape = m.shape, p.npcId = m.npcId;
        p.level = int32_t(m.level);
        p.experience = m.experience, p.experienceLow = m.experienceLow, p.experienceHigh = m.experienceHigh;
        p.hp = int32_t(m.hp), p.mp = int32_t(m.mp), p.maxHp = int32_t(m.maxHp), p.maxMp = int32_t(m.maxMp);
        // The message lists the values as flat pairs: pair k sits at 2k and 2k + 1, so pair 3 is
        // made of elements 6 and 7. The resistances are laid out in the same way.
        for (size_t k = 0; k < p.stats.size(); ++k) p.stats[k] = {m.stats[2 * k], m.stats[2 * k + 1]};
        for (size_t k = 0; k < p.resistances.size(); ++k) p.resistances[k] = {m.resistances[2 * k], m.resistances[2 * k + 1]};
        for (size_t k = 0; k < p.values.size(); ++k) p.values[k] = m.values[k];
        p.attribute54 = m.attribute54, p.attribute53 = m.attribute53;
        p.attribute55 = int32_t(m.attribute55), p.attribute56 = int32_t(m.attribute56);
        p.attribute59 = m.attribute59, p.petByte = m.petByte;
        p.value1 = m.value1, p.value2 = m.value2, p.digitValue = m.digitValue;
        CSpriteManager* sprites = context_.Sprites();
        CSprite* pet = sprites ? sprites->GetObject(sprites->FindHandleByServerId(m.petId)) : nullptr;
        if (pet) {
            if (auto* net = dynamic_cast<CNetObject*>(pet)) net->tableId = m.npcId;
            // The cap keeps a large unsigned shape from becoming a negative number in the signed
            // parameter.
            pet->ChangeThing(int32_t(std::min<uint32_t>(m.shape, 0x7FFFFFFF)), false);
        }
        // The item's name, HP and MP are taken from the mirror, so this step has to follow the
        // filling of the mirror above.
        if (CItem* item = context_.GetActivePetItem()) {
            item->CopyName(p.name);
            item->pet.level = m.level;
            item->pet.hp = p.hp, item->pet.maxHp = p.maxHp, item->pet.mp = p.mp, item->pet.maxMp = p.maxMp;
            item->pet.experienceHigh = int64_t(m.experienceHigh), item->pet.experience = int64_t(m.experience);
            item->pet.value148 = m.attribute54, item->pet.value150 = m.attribute53;
            item->pet.value151 = m.attribute55, item->pet.value155 = m.attribute56;
            item->pet.npcId = m.npcId;
            item->pet.attribute59 = uint8_t(m.attribute59);
            item->pet.extraValue = m.digitValue;
        }
        GetStageUi().InitPetInfoWnd();
    });
}

// The script reference holds the address of petCostBinding_, a member of this object, so it must
// be revoked before the member is gone.
CharacterArea::~CharacterArea() { GetScriptRefs().RevokeObject(&petCostBinding_); }

// The message body is not read. The script function runs first because it makes the window whose
// controls are looked up below.
void CharacterArea::OnPetResurrect(StageMessage) {
    GetLua().CallFunction("CreatePetResurrectWnd");
    GetStageUi().UpdatePetResurrectList();
    CWndManagerEx* windows = context_.Windows();
    CWndBase* wnd = maps::WindowOfGlobal(windows, "WND_PET_RESURRECT");
    if (auto* cost = dynamic_cast<CWndStatic*>(maps::ChildOf(windows, wnd, kPetResurrectCost))) {
        // Token 0 means that none was issued yet. Later messages bind the same token again, so
        // repeated openings do not pile up references.
        if (!petCostToken_) petCostToken_ = GetScriptRefs().Issue(&petCostBinding_, ScriptRefKind::BoundNumber, ScriptRefLife::Owned);
        cost->BindNumber(petCostToken_, kPetCostNumberMode);
    }
    if (auto* bar = dynamic_cast<CWndProgress*>(maps::ChildOf(windows, wnd, kPetResurrectProgress))) {
        const OwnMirror& m = context_.Mirror();
        // The range is set before the position, so that the position is measured against the new
        // maximum.
        bar->SetRange(0, m.attribute7);
        bar->SetPos(m.attribute6);
    }
}

void CharacterArea::OnQuickCommandData(StageMessage message) {
    DecodeThenApply<QuickCommandTableRecord>(message, DecodeQuickCommandTable, [this](const QuickCommandTableRecord& m) {
        for (int page = 0; page < kQuickTablePages; ++page)
            for (int index = 0; index < kQuickTableEntries; ++index) {
                // The table is one flat run, page after page: with 12 entries to a page, page 2,
                // index 3 is entry 2 * 12 + 3 = 27.
                const QuickCommandRecord& e = m.entries[page * kQuickTableEntries + index];
                // A serial needs both words, while the other kinds use the first value alone.
                // Notify is false in both calls, so the table just received is not sent back.
                if (e.kind == kQuickItemBySerial) SetQuickCommandItem(page, index, e.value, e.second, false);
                else SetQuickCommand(page, index, e.kind, e.value, false);
            }
        quickCommandsChanged = true;
        GetStageUi().UpdateQuickCommandWnd();
    });
}

void CharacterArea::OnEmotionList(StageMessage message) {
    DecodeThenApply<EmotionListRecord>(message, DecodeEmotionList, [this](const EmotionListRecord& m) {
        context_.Progression().SetEmoteList(m.emotes);
        // The list is stored in any case; the script's redraw is needed only while the window is
        // open.
        if (IsWndOpen(context_.Windows(), "WND_EMOTION")) GetLua().CallFunction("CreateEmotionWndUpdate");
    });
}

// Adds to the containers that message 2 emptied and does not empty them itself. An empty list
// skips the money, bag and rent steps but still rebuilds the look and reports its part of the
// world entry.
void CharacterArea::OnItemsAdd(StageMessage message) {
    if (!context_.OwnCharacter()) return;
    DecodeThenApply<ItemsAddRecord>(message, DecodeItemsAdd, [this](const ItemsAddRecord& m) {
        CItems& items = context_.OwnItems();
        for (const ItemRecordView& r : m.records) {
            if (!items.SetFromRecord(r.record)) continue;
            // Bytes 37 and 38 hold the slot, low byte first: 230 and 2 give 230 + 512 = 742.
            // WatchInscription is called directly and not through OnItemStored, so the list on
            // entry prints no item lines and asks for no bank bag windows.
            if (const CItem* stored = items.GetAt(r.record[37] | r.record[38] << 8)) WatchInscription(*stored);
        }
        if (m.count > 0) {
            context_.ReloadStallList();
            context_.UpdateMoneyMirror();
            context_.UpdateBankMoneyMirror();
            GetStageUi().UpdateItemUI();
            if (context_.IsBagRented()) context_.StartBagRentTimer();
            context_.Progression().RouletteRefreshStartButton();
        }
        GetStageUi().UpdateFurnitureInfoWnd(1);
        context_.RebuildCharLook(context_.OwnCharacter());
        GetStageUi().UpdateQuickCommandWnd();
        context_.PlayAreaMusic();
        // Refresh flag bit 1 (the frame's deferred refresh).
        context_.RequestRefresh(2u);
        context_.Progression().RobotStart();
        // Reported after the items are stored and the look is rebuilt, so whoever waits for bit 1
        // finds both done.
        context_.EntryPartArrived(2u);
    });
}

// ---- the item messages ----

namespace {

constexpr int kWatchedItem = 1926;
constexpr size_t kInscriptionWidth = 24;
constexpr int kMessageItemType = 32;
// Ten bank slots hold bags. Their number is the slot less 115, so slot 116 is bag 1 and slot 125
// is bag 10.
constexpr int kFirstBankBag = 116, kLastBankBag = 125;
constexpr int kBankBagRemovedText = 2007, kEquipViewTitleText = 2178;
constexpr int kFurnitureType = 58;
constexpr uint32_t kHouseStageKind = 500;
constexpr int kBankContainer = 2;
constexpr int kBankSlots = 414;
constexpr int kViewTitleControl = 2482, kFirstViewSlotControl = 2471, kViewSlotControls = 11;
constexpr int kEquipViewWnd = 2470;
constexpr int kRentSlot = 742;
constexpr int kBubbleSlot = 691, kBubbleText = 3764;

// Tells whether a change at this slot calls for a new look. In OnItemsChange a store passes true
// and a deletion false, so slots 674 to 682 count for stores.
bool LookSlot(int slot, bool withPetEquipment) {
    return (slot >= 1 && slot <= 12) || (slot >= 242 && slot <= 250) || (withPetEquipment && slot >= 674 && slot <= 682);
}

void ChatLine(const std::string& text) { UiWindowLogic().AddSystemMessage(text.c_str(), kSystemLineKind); }

// A data format printed with an item's count: the checked formatter uses up an argument at every
// conversion, also one that does not fit (it shows "??"), so each conversion is given the count
// of its own and "%s got %d" reads "?? got 5" rather than losing the count to the text.
std::string CountLine(const char* format, int32_t count) {
    // At most one argument for every '%' and every '*' (a width or precision taken from the list).
    const std::string_view text(format);
    // "%*d" has one of both signs and gets two counts. "%%" also gets two, though it takes none,
    // so the list can be longer than needed but not shorter.
    const size_t conversions = size_t(std::count(text.begin(), text.end(), '%') + std::count(text.begin(), text.end(), '*'));
    const std::vector<FormatArg> counts(conversions, FormatArg(count));
    return FormatCheckedArgs(format, counts);
}

}  // namespace

// The container is made at the first call and then kept, so the reference stays good as long as
// the area lives. Its 250 slots are numbered 0 to 249.
CItems& CharacterArea::EquipView() {
    if (!equipView_) {
        equipView_ = std::make_unique<CItems>();
        equipView_->Reset(kEquipViewSlots);
    }
    return *equipView_;
}

void CharacterArea::WatchInscription(const CItem& item) {
    if (item.header.itemId != kWatchedItem) return;
    char name[kInscriptionWidth + 1] = {};
    // The inscription may fill its field without an end mark, so the length is capped at 24 and
    // the buffer has a 25th place for the end.
    CopyMessageText(name, std::string_view(item.texts.first.data(), strnlen(item.texts.first.data(), kInscriptionWidth)));
    // An inscription with the own name leaves the watched name as it was. An empty inscription
    // differs from a set own name and so clears the watched name.
    if (std::strcmp(name, own_.name) != 0) context_.WatchedName() = name;
}

// Expects the item as it lies in its container after the store, since it reads the slot and the
// container from the item itself.
void CharacterArea::OnItemStored(const CItem& item) {
    WatchInscription(item);
    // The description serves as the format of the line. CountLine needs a non-null format, so null
    // and empty descriptions are ruled out first.
    if (item.define && item.ItemType() == kMessageItemType && item.define->description && *item.define->description)
        ChatLine(CountLine(item.define->description, item.header.count));
    const int slot = item.header.slot;
    // The slot number alone is not enough, as other containers use the same numbers; the item must
    // lie in the bank.
    if (item.Container() == context_.GetContainer(kBankContainer) && slot >= kFirstBankBag && slot <= kLastBankBag) {
        CLua& lua = GetLua();
        lua.CallFunctionInt("GetBankBagWnd", slot - (kFirstBankBag - 1));
    }
}

// Must be called before the slot is deleted, while the item still knows its slot and container.
// Removing item 1926 clears the watched name whatever its inscription says.
void CharacterArea::OnItemRemoved(const CItem& item) {
    if (item.header.itemId == kWatchedItem) context_.WatchedName().clear();
    const int slot = item.header.slot;
    if (item.Container() == context_.GetContainer(kBankContainer) && slot >= kFirstBankBag && slot <= kLastBankBag)
        ChatLine(MsgStringF(kBankBagRemovedText, slot - (kFirstBankBag - 1)));
}

// Works in two stages: the loop applies the changes one by one and notes what they affect, then
// the windows are refreshed once for the whole batch. This way a message with many changes
// rebuilds the look at most once.
void CharacterArea::OnItemsChange(StageMessage message) {
    if (!context_.OwnCharacter()) return;
    DecodeThenApply<ItemsChangeRecord>(message, DecodeItemsChange, [this](const ItemsChangeRecord& m) {
        bool lookChanged = false;
        CWndManagerEx* windows = context_.Windows();
        for (const ItemChange& c : m.changes) {
            if (c.kind == ItemChange::kStore) {
                // In the item record, byte 32 is the container kind, bytes 37 and 38 the slot,
                // bytes 0 to 7 the serial and bytes 8 to 11 the item id, low bytes first.
                const int kind = c.record[32];
                const int slot = c.record[37] | c.record[38] << 8;
                CItems* container = context_.GetContainer(kind);
                // An unknown container kind or a slot beyond the container's size skips this
                // change, and the loop goes on with the next one.
                if (!container || slot >= container->Size()) continue;
                if (LookSlot(slot, true)) lookChanged = true;
                // This comparison has to come before SetFromRecord, while the slot still shows the
                // old item. A drag ends only when the serial or the id differs, so a mere change
                // of count does not interrupt it.
                if (const CItem* old = container->GetAt(slot); old && GetStageUi().IsDraggingFrom(kind, slot)) {
                    // The bytes are widened to 64 bits before shifting, because shifting a 32-bit
                    // int by 32 or more is undefined.
                    const uint64_t serial = uint64_t(c.record[0]) | uint64_t(c.record[1]) << 8 | uint64_t(c.record[2]) << 16 |
                                            uint64_t(c.record[3]) << 24 | uint64_t(c.record[4]) << 32 |
                                            uint64_t(c.record[5]) << 40 | uint64_t(c.record[6]) << 48 |
                                            uint64_t(c.record[7]) << 56;
                    const int32_t id = int32_t(c.record[8] | c.record[9] << 8 | c.record[10] << 16 | uint32_t(c.record[11]) << 24);
                    if ((old->header.serial != serial || old->header.itemId != id) && windows) windows->CancelDrag();
                }
                if (!container->SetFromRecord(c.record)) continue;
                // The item is fetched from the slot again, since `old` was read before the store
                // and need not describe what lies there now.
                if (const CItem* stored = container->GetAt(slot)) OnItemStored(*stored);
                CSprite* own = context_.OwnCharacter();
                if (CCharObject* ownChar = own ? own->AsCharObject() : nullptr; ownChar && slot == kBubbleSlot)
                    ownChar->ShowSpeechBubble(GetMsgString(kBubbleText));
                // Only noted here and acted on after the loop, when IsBagRented sees the result of
                // the whole batch.
                if (kind == 1 && slot == kRentSlot) rentTimerPending = true;
            } else if (c.kind == ItemChange::kDelete) {
                CItems* container = context_.GetContainer(c.container);
                if (!container || c.slot >= container->Size()) continue;
                if (LookSlot(c.slot, false)) lookChanged = true;
                if (const CItem* old = container->GetAt(c.slot)) {
                    // The notices, the furniture removal and the script call all need the item, so
                    // they come before DeleteSlot; `old` must not be used after it.
                    OnItemRemoved(*old);
                    if (old->ItemType() == kFurnitureType && stageKind == kHouseStageKind)
                        context_.RemovePlacedFurniture(old);
                    // The script call takes two ints, so the 64-bit serial is split into its low
                    // and high half: 0x100000002 is passed as 2 and 1.
                    GetLua().CallWith2Ints("PDCompNotifyDelItem", int32_t(uint32_t(old->header.serial)),
                                           int32_t(uint32_t(old->header.serial >> 32)));
                }
                // Unlike a store, a deletion ends a drag from this slot without comparing items,
                // because the dragged item goes away.
                if (GetStageUi().IsDraggingFrom(c.container, c.slot) && windows) windows->CancelDrag();
                container->DeleteSlot(c.slot);
            }
        }
        context_.Progression().RobotDropMissingItems();
        context_.Progression().ItemLockRefreshSelection();
        // The robot and item lock steps above run even for a count of 0; the window refreshes
        // below are skipped then.
        if (m.count < 1) return;
        IStageUi& ui = GetStageUi();
        context_.UpdateMoneyMirror();
        context_.UpdateBankMoneyMirror();
        ui.UpdateItemUI();
        ui.UpdateQuickCommandWnd();
        ui.UpdateQuestContent();
        ui.UpdateQuestTrack();
        ui.UpdateGuildContribList();
        context_.UpdatePetInfoIcons();
        if (lookChanged) context_.RebuildCharLook(context_.OwnCharacter());
        ui.RefreshSaleWnd();
        context_.UpdateBankMoneyMirror();
        ui.UpdateBankWnd();
        ui.GameMenu();
        ui.UpdateMallItemUI();
        ui.UpdatePetResurrectList();
        ui.UpdateWordPrizeList();
        UiUpdateExchangeWnd(0);
        context_.Progression().TimeLimitOffersCheckItems();
        context_.Progression().RouletteRefreshStartButton();
        // The timer starts only if the rented bag is active after the changes. The mark is cleared
        // either way, so a bag that is not active does not start it at a later message.
        if (rentTimerPending && context_.IsBagRented()) context_.StartBagRentTimer();
        rentTimerPending = false;
    });
}

// Mode 1 empties the bank and leaves the window closed, 2 empties and opens, 3 adds and opens, and
// other modes just add. A long list can thus come in parts, beginning with 1 and ending with 3.
// Without a bank container the result is false and no window opens.
bool CharacterArea::FillBank(const StorageOpenRecord& m) {
    CItems* bank = context_.GetContainer(kBankContainer);
    if (!bank) return false;
    const uint32_t mode = m.mode();
    if (mode == 1 || mode == 2) {
        // The drag ends before Reset empties the bank, so that it does not go on naming an item
        // that is gone.
        if (GetStageUi().IsDraggingFrom(kBankContainer, -1) && context_.Windows()) context_.Windows()->CancelDrag();
        bank->Reset(kBankSlots);
    }
    for (const ItemRecordView& r : m.records) bank->SetFromRecord(r.record);
    return mode == 2 || mode == 3;
}

// The item window is made first when it is closed. `verified` goes to the script as it is: 0 from
// OnStorageOpen and 1 from OpenBankVerified. The money mirror is renewed before the two windows
// are drawn.
void CharacterArea::OpenBank(int verified) {
    CLua& lua = GetLua();
    if (!IsWndOpen(context_.Windows(), "WND_ITEM")) lua.CallFunction("CreateItemWnd");
    lua.CallFunctionInt("CreateBankWnd", verified);
    context_.UpdateBankMoneyMirror();
    GetStageUi().UpdateBankWnd();
    GetStageUi().UpdateItemUI();
}

void CharacterArea::OpenBankVerified() { OpenBank(1); }

void CharacterArea::OnStorageOpen(StageMessage message) {
    DecodeThenApply<StorageOpenRecord>(message, DecodeStorageOpen, [this](const StorageOpenRecord& m) {
        if (FillBank(m)) OpenBank(0);
    });
}

void CharacterArea::OnStorageOpenVerified(StageMessage message) {
    DecodeThenApply<StorageOpenRecord>(message, DecodeStorageOpen, [this](const StorageOpenRecord& m) {
        constexpr int kBankAction = 10;
        // FillBank stands first, so the records are stored whatever the gate answers, and the gate
        // is asked only when the mode opens the bank. If it does not answer 1, the bank stays
        // filled and OpenBankVerified can open it later.
        if (FillBank(m) && context_.CheckSafeVerify(kBankAction) == 1) OpenBankVerified();
    });
}

void CharacterArea::OnEquipView(StageMessage message) {
    DecodeThenApply<EquipViewRecord>(message, DecodeEquipView, [this](const EquipViewRecord& m) {
        CWndManagerEx* windows = context_.Windows();
        CWndBase* view = maps::WindowOfGlobal(windows, "WND_EQUIP_VIEW");
        // An open view is used again. For a new one the handle is put into the script global,
        // which is where WindowOfGlobal finds it at the next message.
        if (!view && windows) {
            view = windows->CreateWnd(kEquipViewWnd, 0, 0, nullptr);
            if (view) GetLua().SetGlobalInt("WND_EQUIP_VIEW", int(view->handle));
        }
        // The eleven slot controls, 2471 to 2481, are cleared first, so that nothing of the player
        // viewed before remains where the new one wears nothing.
        for (int k = 0; k < kViewSlotControls; ++k)
            if (CWndBase* slot = maps::ChildOf(windows, view, kFirstViewSlotControl + k)) {
                slot->SetBgColor(0);
                slot->SetIcon(0, nullptr);
                slot->appdata = 0xFFFFFFFFu;
                if (auto* text = dynamic_cast<CWndStatic*>(slot)) text->SetText("");
            }
        // The title is cut to 128 bytes. The cut string is a temporary that lives to the end of
        // the statement, so its pointer is good for the call.
        if (auto* title = dynamic_cast<CWndStatic*>(maps::ChildOf(windows, view, kViewTitleControl)))
            title->SetText(MsgStringF(kEquipViewTitleText, m.name).substr(0, 128).c_str());
        CItems& items = EquipView();
        items.Reset(kEquipViewSlots);
        for (const ItemRecordView& r : m.records) {
            // The record as sent, with slot 250 stored as slot 0.
            std::vector<uint8_t> record(r.record.begin(), r.record.end());
            int slot = record[37] | record[38] << 8;
            // The container ends at slot 249, so 250 would not fit. The slot bytes in the copied
            // record are changed too, because SetFromRecord is given the record alone and not
            // `slot`.
            if (slot == 250) slot = 0, record[37] = record[38] = 0;
            // A control is filled only after its record was accepted, so a refused record leaves
            // its control cleared.
            if (items.SetFromRecord(record)) GetStageUi().SetEquipViewSlot(slot);
        }
    });
}
