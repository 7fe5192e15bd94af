// The module messages go to the progression records' module of their kind, the battle pass's
// messages to its record; the proc's requests of the pet equipment modules.
#include "client/stage/features/features_area.h"

#include <array>
#include <set>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/stage/net/battle_pass_messages.h"
#include "client/stage/net/collection_messages.h"
#include "client/stage/net/gvg_messages.h"
#include "client/stage/net/item_lock_messages.h"
#include "client/stage/net/message_table.h"
#include "client/stage/net/request_index.h"
#include "client/stage/net/roulette_messages.h"
#include "client/stage/net/time_limit_buy_messages.h"
#include "client/stage/net/world_boss_messages.h"
#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/stage/stage_features.h"
#include "client/stage/stage_proc.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/world/items/item.h"

// Carries decoded server messages into the progression and social records, and sends a few pet
// equipment requests back. A handler gives its message and a decode function to DecodeThenApply,
// and the lambda that receives the record makes the calls on the records reached through context_.
// Messages handed over whole, as here, skip that step and are read by the record's own module. The
// area keeps no state of its own beyond context_, so what a handler leaves behind lives in those
// records or in the windows it refreshes. The CStageProc methods at the end run the other way,
// from the player's choice to a request or a check window.
void FeaturesArea::Route(int kind, StageMessage message) { context_.Progression().DispatchModuleMessage(kind, message); }

namespace {

// The battle pass's claim, asked again while its window is open.
constexpr int kBattlePassClaimCommand = 74, kBattlePassClaimValue = 3;
// The roulette's texts: an error code, and the result code whose text takes the number 2.
constexpr int kRouletteErrorText = 3779, kRouletteBusyText = 3780;

// The pairs of one task table with an id above 0, stored under the kind.
void StoreTaskPairs(IProgressionRecords& records, int kind, std::span<const BattlePassTaskPair> pairs) {
    // Pairs with a task id of 0 or below are skipped as unfilled places of the fixed-size table,
    // so the caller can pass a whole table without knowing how many tasks it really holds.
    for (const BattlePassTaskPair& pair : pairs)
        if (pair.taskId > 0) records.BattlePassSetTaskValue(kind, pair.taskId, pair.value);
}

}  // namespace

void FeaturesArea::OnBattlePassReset(StageMessage message) {
    DecodeThenApply<BattlePassStateRecord>(message, DecodeMessageFields<BattlePassStateRecord>,
                                           [this](const BattlePassStateRecord& m) {
                                               // The state is stored just as the server sends it,
                                               // unlike the season message below, which sets the
                                               // states 0 and 2 by itself.
                                               context_.Progression().BattlePassSetState(m.state);
                                           });
}

// Loads a whole season in one go. The order matters: the state is 0 while the values are being
// replaced and becomes 2 only after the last task table is stored, so the record doesn't carry its
// final state with half of its data.
void FeaturesArea::OnBattlePassData(StageMessage message) {
    DecodeThenApply<BattlePassSeasonRecord>(
        message, DecodeMessageFields<BattlePassSeasonRecord>, [this](const BattlePassSeasonRecord& m) {
            IProgressionRecords& records = context_.Progression();
            records.BattlePassSetState(0);
            records.BattlePassSetSeason(m.seasonId, m.exp, m.level, m.claimedFree, m.claimedPaid, m.passBought, m.closed);
            // The four kinds lie one after another in m.tasks, each kBattlePassTaskPairs long, and
            // kinds count from 1 while offsets count from 0. Kind 3, for example, starts at pair 2
            // * kBattlePassTaskPairs.
            for (int kind = 1; kind <= 4; ++kind)
                StoreTaskPairs(records, kind,
                               std::span(m.tasks).subspan(size_t(kind - 1) * kBattlePassTaskPairs, kBattlePassTaskPairs));
            records.BattlePassSetState(2);
        });
}

// Replaces the tasks of one period. The old values are cleared first, because storing only
// overwrites the ids present in the message and would leave tasks that are no longer listed.
void FeaturesArea::OnBattlePassRewards(StageMessage message) {
    DecodeThenApply<BattlePassPeriodRecord>(
        message, DecodeMessageFields<BattlePassPeriodRecord>, [this](const BattlePassPeriodRecord& m) {
            IProgressionRecords& records = context_.Progression();
            records.BattlePassClearTaskValues(m.period);
            // A period covers two task kinds: period 1 fills kinds 1 and 2, period 2 fills kinds 3
            // and 4. For another period nothing is stored, though its values are still cleared
            // above and the page refreshed below.
            if (m.period == 1 || m.period == 2) {
                const int fixed = m.period == 1 ? 1 : 3;
                // The first table goes to the lower kind and everything after it to the next one,
                // so for period 2 the first kBattlePassTaskPairs pairs become kind 3 and the rest
                // kind 4.
                StoreTaskPairs(records, fixed, std::span(m.tasks).first(kBattlePassTaskPairs));
                StoreTaskPairs(records, fixed + 1, std::span(m.tasks).subspan(kBattlePassTaskPairs));
            }
            records.BattlePassRefreshTaskPage();
        });
}

void FeaturesArea::OnBattlePassProgress(StageMessage message) {
    DecodeThenApply<BattlePassProgressRecord>(message, DecodeMessageFields<BattlePassProgressRecord>,
                                              [this](const BattlePassProgressRecord& m) {
                                                  // One value is set under the same kind and task id
                                                  // that the season and period tables use, so it
                                                  // replaces the value they stored. The kind is passed
                                                  // on as sent, with no range test here.
                                                  context_.Progression().BattlePassSetTaskValue(m.kind, m.taskId, m.value);
                                              });
}

void FeaturesArea::OnBattlePassClaim(StageMessage message) {
    DecodeThenApply<BattlePassClaimedRecord>(message, DecodeMessageFields<BattlePassClaimedRecord>,
                                             [this](const BattlePassClaimedRecord& m) {
                                                 // The track is passed along with the level because
                                                 // the free and the paid rewards are claimed
                                                 // separately, as the two claimed values of the
                                                 // season message show.
                                                 context_.Progression().BattlePassSetClaimedLevel(m.track, m.level);
                                             });
}

void FeaturesArea::OnBattlePassClaim2(StageMessage message) {
    DecodeThenApply<BattlePassLevelRecord>(message, DecodeMessageFields<BattlePassLevelRecord>,
                                           [this](const BattlePassLevelRecord& m) {
                                               // Level and experience travel together, so the
                                               // record never pairs a new level with the experience
                                               // of the old one.
                                               context_.Progression().BattlePassSetLevel(m.level, m.exp);
                                           });
}

// Handles the answer to a claim and may keep the exchange going. The buttons and the prize list
// are redrawn only when no further request is sent.
void FeaturesArea::OnBattlePassOpen(StageMessage message) {
    DecodeThenApply<BattlePassClaimAnswerRecord>(
        message, DecodeMessageFields<BattlePassClaimAnswerRecord>, [this](const BattlePassClaimAnswerRecord& m) {
            // A flag other than 0 asks for another claim, but only while the script's window
            // global is set. With the window closed the chain ends here and control falls through
            // to the redraw.
            if (m.flag != 0 && GetLua().GetGlobalNumber("WND_BATTLE_PASS") != 0) {
                SendNetCommand(kBattlePassClaimCommand, kBattlePassClaimValue);
                // Leaving early puts the redraw off: the answer to the new request comes back
                // through this same handler, and the one that sends nothing further does the
                // redraw.
                return;
            }
            context_.Progression().BattlePassUpdateButtons();
            context_.Progression().BattlePassScrollPrizeList();
        });
}

// The message content is ignored; its arrival alone marks the season closed.
void FeaturesArea::OnBattlePassClose(StageMessage) { context_.Progression().BattlePassSetClosed(); }

void FeaturesArea::OnBattlePassLevel(StageMessage message) {
    DecodeThenApply<BattlePassBoughtRecord>(message, DecodeMessageFields<BattlePassBoughtRecord>,
                                            [this](const BattlePassBoughtRecord& m) {
                                                // The claimed level of the paid track comes with the
                                                // purchase flag, so both are updated in one call.
                                                context_.Progression().BattlePassSetPassBought(m.bought, m.claimedPaid);
                                            });
}

void FeaturesArea::OnCollectionData(StageMessage message) {
    DecodeThenApply<CollectionDataRecord>(message, DecodeCollectionData, [this](const CollectionDataRecord& m) {
        // The book is loaded before the window is updated, since the window would otherwise be
        // drawn from the previous contents.
        context_.Progression().CollectionLoad(m.slotMask, m.counts, m.codes);
        GetStageUi().UpdateCollectionWnd();
    });
}

void FeaturesArea::OnRouletteTitle(StageMessage message) {
    DecodeThenApply<RouletteFreeRecord>(message, DecodeMessageFields<RouletteFreeRecord>, [this](const RouletteFreeRecord& m) {
        if (!context_.OwnCharacter()) return;
        // The record decides whether the roulette can open and reports it by its return value: 0
        // means success, and another value is written into the error text as its number.
        const int error = context_.Progression().RouletteOpen(m.rouletteId, m.freeCount, m.countdown);
        if (error != 0) CStageProc::AddSystemMessage(MsgStringF(kRouletteErrorText, error).c_str(), kSystemLineKind);
    });
}

void FeaturesArea::OnRouletteResult(StageMessage message) {
    DecodeThenApply<RouletteResultRecord>(
        message, DecodeMessageFields<RouletteResultRecord>, [this](const RouletteResultRecord& m) {
            if (!context_.OwnCharacter()) return;
            // The record receives each code, including failures, before any text is chosen. The
            // message box is thus an addition to the stored result and not a replacement for it.
            context_.Progression().RouletteResult(m.rouletteId, m.code, m.prizeItem, m.prizeCount, m.seatHint);
            if (m.code == 0) return;
            // The code picks the text in three ways. A negative code such as -3 is put as a number
            // into text 3779, the code 3780 is its own text id and takes the number 2, and another
            // positive code such as 3500 names a text shown unformatted, or an empty one when the
            // table has none.
            const std::string text = m.code < 0                   ? MsgStringF(kRouletteErrorText, m.code)
                                     : m.code == kRouletteBusyText ? MsgStringF(kRouletteBusyText, 2)
                                                                   : std::string(GetMsgString(m.code) ? GetMsgString(m.code) : "");
            if (CWndManagerEx* windows = context_.Windows()) windows->MessageBox(text.c_str(), 0, 0, 0, nullptr);
        });
}

void FeaturesArea::OnRouletteFreeInfo(StageMessage message) {
    DecodeThenApply<RouletteFreeRecord>(message, DecodeMessageFields<RouletteFreeRecord>, [this](const RouletteFreeRecord& m) {
        // Uses the same record type as the opening message, but only updates the free spins and
        // the countdown without opening the roulette.
        if (context_.OwnCharacter()) context_.Progression().RouletteSetFreeInfo(m.rouletteId, m.freeCount, m.countdown);
    });
}

void FeaturesArea::OnRouletteState(StageMessage message) {
    DecodeThenApply<RoulettePrizeRecord>(message, DecodeMessageFields<RoulettePrizeRecord>, [this](const RoulettePrizeRecord& m) {
        if (context_.OwnCharacter())
            context_.Progression().RouletteQueueLog(m.rouletteId, m.resultTime, m.prizeItem, m.prizeCount, m.tokenItem,
                                                    m.tokenCount);
    });
}

void FeaturesArea::OnTimeLimitBuyList(StageMessage message) {
    DecodeThenApply<TimeLimitListRecord>(message, DecodeTimeLimitList, [this](const TimeLimitListRecord& m) {
        // The whole list is replaced, so an offer missing from the message is gone afterwards; the
        // handler below changes a single offer instead.
        context_.Progression().TimeLimitOffersReplace(m.offers);
    });
}

void FeaturesArea::OnTimeLimitBuyAdd(StageMessage message) {
    DecodeThenApply<TimeLimitAddRecord>(message, DecodeMessageFields<TimeLimitAddRecord>,
                                        [this](const TimeLimitAddRecord& m) { context_.Progression().TimeLimitOfferSet(m.offer); });
}

void FeaturesArea::OnTimeLimitBuyClose(StageMessage message) {
    DecodeThenApply<TimeLimitCloseRecord>(message, DecodeMessageFields<TimeLimitCloseRecord>,
                                          [this](const TimeLimitCloseRecord& m) {
                                              context_.Progression().TimeLimitOfferClose(m.offerId);
                                          });
}

void FeaturesArea::OnTimeLimitBuyCount(StageMessage message) {
    DecodeThenApply<TimeLimitAnswerRecord>(message, DecodeMessageFields<TimeLimitAnswerRecord>,
                                           [this](const TimeLimitAnswerRecord& m) {
                                               // The answer carries a text id beside the offer id;
                                               // choosing what to show for it is left to the
                                               // record.
                                               context_.Progression().TimeLimitBuyAnswer(m.offerId, m.textId);
                                           });
}

void FeaturesArea::OnBagArrange(StageMessage message) {
    DecodeThenApply<ItemLockAnswerRecord>(message, DecodeMessageFields<ItemLockAnswerRecord>,
                                          [this](const ItemLockAnswerRecord& m) {
                                              context_.Progression().ItemLockAnswer(m.number, m.result);
                                          });
}

void FeaturesArea::OnRewardCondList(StageMessage message) { context_.Progression().RewardCondSetAll(message); }
void FeaturesArea::OnRewardCondData(StageMessage message) { context_.Progression().RewardCondSetProgress(message); }
void FeaturesArea::OnRewardCondUpdate(StageMessage message) { context_.Progression().RewardCondSetClaimed(message); }

void FeaturesArea::OnWorldBossList(StageMessage message) {
    DecodeThenApply<WorldBossListRecord>(message, DecodeWorldBossList, [this](const WorldBossListRecord& m) {
        if (!m.bosses.empty()) context_.Progression().WorldBossReplace(m.bosses);
    });
}

void FeaturesArea::OnWorldBossState(StageMessage message) {
    DecodeThenApply<WorldBossStateRecord>(message, DecodeWorldBossState, [this](const WorldBossStateRecord& m) {
        // Kinds 0 and 2 are treated alike, while the two removals differ: the second argument is
        // true for kind 1 and false for kind 3, so the record can tell them apart.
        if (m.kind == 0 || m.kind == 2) context_.Progression().WorldBossAdd(m.boss);
        else if (m.kind == 1 || m.kind == 3) context_.Progression().WorldBossRemove(m.boss.bossId, m.kind == 1);
    });
}

void FeaturesArea::OnWorldBossRank(StageMessage message) { context_.Progression().WorldBossRanking(message); }

namespace {
// The sides a battle knows (the battle uses 1 and 2).
constexpr uint32_t kGvGSides = 3;
}  // namespace

void FeaturesArea::OnGvGUpdate1(StageMessage message) {
    DecodeThenApply<GvGBattleListRecord>(message, DecodeGvGBattleList, [this](const GvGBattleListRecord& m) {
        context_.Social().GvGSetBattleList(m.entries);
    });
}

void FeaturesArea::OnGvGUpdate2(StageMessage message) {
    DecodeThenApply<GvGInfoRecord>(message, DecodeGvGInfo,
                                   [this](const GvGInfoRecord& m) { context_.Social().GvGShowInfo(m); });
}

void FeaturesArea::OnGvGUpdate3(StageMessage message) {
    DecodeThenApply<GvGRankListRecord>(message, DecodeGvGRankList, [this](const GvGRankListRecord& m) {
        context_.Social().GvGSetRankList(m.records);
    });
}

void FeaturesArea::OnGvGUpdate4(StageMessage message) {
    DecodeThenApply<GvGShopListRecord>(message, DecodeGvGShopList, [this](const GvGShopListRecord& m) {
        context_.Social().GvGSetShopList(m.records);
    });
}

void FeaturesArea::OnGvGBattlefield(StageMessage message) {
    DecodeThenApply<GvGSideNameRecord>(message, DecodeMessageFields<GvGSideNameRecord>, [this](const GvGSideNameRecord& m) {
        // The side comes from the server and is compared as an unsigned number, so one test covers
        // the whole range: 0, 1 and 2 pass, while 3 and above are dropped.
        if (m.side < kGvGSides) context_.Social().GvGSetSideName(m.side, m.name);
    });
}

// The own record takes the new style before the request is sent, so the client shows the choice
// without waiting for an answer.
void CStageProc::SendPetSuitStyle(uint8_t style) {
    progression().SetPetSuitStyle(style);
    SendFixedRequest(kPetSuitStyleLayout, {style});
}

// Builds the request from bytes prepared by the progression record. When that record reports false
// there is nothing to send, and the zeroed buffer is dropped.
void CStageProc::SendChangeSlotSetting() {
    std::array<uint8_t, 15> request{};
    if (!progression().PetSlotSettingRequest(request.data())) return;
    // Joins four bytes with the lowest first, whatever the byte order of the machine: 0x39, 0x30,
    // 0, 0 gives 12345. The largest offset used is 11, whose last byte is 14, the end of the
    // 15-byte buffer.
    auto u32 = [&](size_t at) {
        return uint32_t(request[at]) | uint32_t(request[at + 1]) << 8 | uint32_t(request[at + 2]) << 16 |
               uint32_t(request[at + 3]) << 24;
    };
    // The fields are one byte at 2 and three words at 3, 7 and 11. Bytes 0 and 1 of the buffer are
    // not passed on, so the layout must supply whatever precedes these fields.
    SendFixedRequest(kChangeSlotSettingLayout, {request[2], u32(3), u32(7), u32(11)});
}

namespace {
// The pet-equipment check: the kinds of the inlay module's usable lists (1 every attribute, 2 the
// attribute, 3 the value), the inlay slots, the bag and the item type of pet equipment, and the
// line when the bag holds none of the usable items.
constexpr int kPetEquipAllKind = 1, kPetEquipAttribKind = 2, kPetEquipValueKind = 3;
constexpr int kPetEquipSlots = 40;
constexpr int kPetEquipBagFirst = 20, kPetEquipBagLast = 169;
constexpr uint32_t kPetEquipItemType = 32;
constexpr int kNoPetEquipItemText = 3417;
}  // namespace

// Finds out which usable pet equipment the bag holds and opens the check window of the given kind.
// Slots count from 1 to 40; a kind or slot out of range ends the call silently, without a line to
// the player.
void CStageProc::CheckPetEquip(int kind, uint32_t window, int slot) {
    if (kind < kPetEquipAllKind || kind > kPetEquipValueKind || slot < 1 || slot > kPetEquipSlots) return;
    // A set keeps each item id once, however many stacks of it lie in the bag, and makes the
    // lookups below cheap.
    std::set<int32_t> held;
    // Both limits are needed: 169 keeps the search inside the bag, and the size test stops it
    // early when the item list is shorter. Slots below 20 are not searched.
    for (int s = kPetEquipBagFirst; s <= kPetEquipBagLast && s < ownItems.Size(); ++s) {
        const CItem* item = ownItems.GetAt(s);
        // Empty slots and items without a table record both end up with a null record and are
        // passed over.
        const ItemDefine* record = item ? datas::GetItemData(item->header.itemId) : nullptr;
        if (record && record->type == kPetEquipItemType) held.insert(item->header.itemId);
    }
    const char* none = GetMsgString(kNoPetEquipItemText);
    // An empty bag is settled before the inlay module is asked for its list; the player gets the
    // same line as when no usable item matches.
    if (held.empty()) {
        AddSystemMessage(none ? none : "", kSystemLineKind);
        return;
    }
    // The first usable item of the kind the bag holds opens the kind's check window.
    for (int32_t itemId : progression().PetInlayUsableItems(kind)) {
        // The order of the module's list decides, not the order in the bag. If the list is 501,
        // 502 and the bag holds only 502, then 502 is chosen.
        if (!held.contains(itemId)) continue;
        // The kinds need different details: the first window takes the slot and the item, the
        // second neither, and the third only the slot. The item found still decides whether any of
        // them opens.
        if (kind == kPetEquipAllKind) CreateEquipPetAllCheck(slot, itemId);
        else if (kind == kPetEquipAttribKind) CreateEquipPetAttribCheck();
        else CreateEquipPetValueCheck(slot);
        return;
    }
    AddSystemMessage(none ? none : "", kSystemLineKind);
}
