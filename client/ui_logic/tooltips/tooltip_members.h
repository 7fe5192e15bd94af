// The stage's tooltip and value-text members bound to window events by control id
// (binding/binding_table.cpp). Each is a WindowMember; the built ones live in providers.cpp,
// record_tips.cpp (those that read the feature records), tooltip_members.cpp (emote names, the
// friend tree's profiles and the achievement conditions' quests), roulette_tips.cpp and the item
// tooltip files.
#pragma once
#include <string>

#include "client/ui_logic/binding/wnd_handler.h"

// The name of an emote by its index (0 to 65; "" for another index or a missing text): the quick
// emotes, the emote list, the quick commands and the assist rows of kind 3 show it.
std::string EmoteNameText(int emote);

// OnTooltip: text by the second-password flag.
void TipSecondPassword(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: fixed text.
void TipFixedText3998(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: character stat with bonus.
void TipCharStat(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: labelled count.
void TipLabelledCount(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: experience "%llu/%llu".
void TipExp(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: "%lu/%lu" gauges.
void TipGaugePair(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: labelled pair.
void TipLabelledPair(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: item slots, the tooltip of the slot's item.
void TipItemSlot(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: equipment slots, the worn item's tooltip or the empty slot's name.
void TipEquipSlot(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: special slots.
void TipKindLevelSlot(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: module texts.
void TipModuleText(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: module summary.
void TipModuleSummary(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: item slots.
void TipSuitSlot(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: costume slots.
void TipCostumeSlot(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: viewed equipment.
void TipViewedEquipSlot(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: reward items.
void TipRewardItem(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: dice items.
void TipDiceItem(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: magic icons.
void TipMagicIcon(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: list rows.
void TipListItemIdEx(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: remaining time.
void TipCostumeDuration(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: list rows.
void TipListItemId(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: list rows.
void TipListBagSerial(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: list rows.
void TipListRewardItem(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: list rows.
void TipListStoredItem(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: item objects.
void TipItemObject(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: production list.
void TipMakeProduct(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: item by value.
void TipValueItemC(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: skills.
void TipSkill(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: list rows.
void TipMakeOrMagic(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: magic by value.
void TipMagicValue(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: quick-command slots.
void TipQuickCommand(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: emote list.
void TipEmoteListRow(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: quick emotes.
void TipQuickEmote(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: list rows.
void TipListRowText(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: chat-room member list.
void TipChatRoomMember(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: friend list.
void TipFriendListRow(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: pet bars.
void TipTwoBigValues(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: pet bar.
void TipText936(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: pet bar.
void TipText937(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: pet life bar.
void TipText938(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: pet skills.
void TipStoredMagic(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: pet-resurrection list.
void TipListItemObject(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: guild member list.
void TipListRow1762(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: pet attributes.
void TipPetStat(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: auto-play settings.
void TipAutoPlaySkill(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: auto-play setting.
void TipAutoSupportSkill(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: assist list.
void TipAssistListRow(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: auto-play setting.
void TipBackTownItem(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: house furniture.
void TipFurnitureRow(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip.
void TipIndexedText(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip.
void TipFurnitureCount(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip.
void TipFurnitureSlot(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: item fuse.
void TipFuseSlot(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: item fuse.
void TipFuseResult(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip.
void TipQuestListRow(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip.
void TipCollectionItem(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip.
void TipSlot691(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: the open roulette's prize list (roulette_tips.cpp).
void TipComposedText(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: item by value.
void TipValueItemB(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: the roulette's start button, spinning or not (roulette_tips.cpp).
void TipToggleText(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip: item by value.
void TipValueItem(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnTooltip.
void TipItem82050(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
