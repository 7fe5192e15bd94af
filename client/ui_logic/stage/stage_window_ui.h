// The window side of the stage proc: the members of stage_ui_ops.def that the in-game window
// logic carries out, and the window logic's services to the libraries below it
// (UiWindowLogicServices), registered at start-up (RegisterUiLogicLinks, called by the program
// entry). Rows whose windows and features are not here yet keep the null answers.
#pragma once
#include <array>
#include <map>
#include <string>

#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/wnd/drag_record.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui_logic/announce/announcements.h"
#include "client/ui_logic/autoplay/autoplay_windows.h"
#include "client/ui_logic/autoplay/history_log.h"
#include "client/ui_logic/binding/wnd_handler.h"
#include "client/ui_logic/character/live_numbers.h"
#include "client/ui_logic/house/house_edit_state.h"
#include "client/ui_logic/chat/chat_output.h"
#include "client/ui_logic/features/ui_feature_table.h"
#include "client/ui_logic/items/item_count_bindings.h"
#include "client/ui_logic/items/item_fuse.h"
#include "client/ui_logic/make/make_window.h"
#include "client/ui_logic/pets/pet_windows.h"
#include "client/ui_logic/plates/head_plates.h"
#include "client/ui_logic/quest/quest_window.h"
#include "client/ui_logic/test_stage/test_wnd_handler.h"

class CSprite;
struct ItemDefine;

class StageWindowUi : public NullStageUi, public UiWindowLogicServices {
public:
    // Construction: the Lua libraries "game" and "system".
    void RegisterGameLibraries() override;
    // Destruction of the proc: the drag record's references are revoked and the record emptied;
    // the bag pages and the sort wait start again with the next proc.
    void ReleaseStageWindows() override;
    // Init: the window-event table starts empty for the new proc and the chat filters take
    // their defaults.
    void AttachWndHandler() override;
    // Init: the main windows through Lua, with the window-event table as their notify object,
    // then the tutorial window; the bindings of the table are made.
    void BindWindowEvents() override;
    // The test stage's tool windows 1, 20, 30 and 61 (those that exist) with their handler.
    void StartTestStage() override;
    void TestStageTick() override;
    // The developer-test rows of "game" (the test stage's icon colour and bubble tests).
    void TestBiasColor(LuaInt window, LuaInt set) { testWndHandler_.TestBiasColor(uint32_t(window), int(set)); }
    void TestBaseMode(LuaInt window) { testWndHandler_.TestPickMode(uint32_t(window), 15); }
    void TestMaskMode(LuaInt window) { testWndHandler_.TestPickMode(uint32_t(window), 16); }
    void TestInitValues() { testWndHandler_.TestInitValues(); }
    void TestCopyValues() { testWndHandler_.TestCopyValues(); }
    void TestSpeechBubbleClose() { testWndHandler_.TestBubbleClose(); }
    void TestSpeechBubbleInitValues(LuaInt fromData) { testWndHandler_.TestBubbleValues(int(fromData)); }
    void TestSpeechBubbleColorCodeChange() { testWndHandler_.TestBubbleColourCode(); }
    // The chat's "freewin": the test console's member of that name, in any game.
    void RunConsoleFreeWin(const char* argument) override;
    // The window-event table, which the windows the item use opens report to.
    IWndNotify* StageWndNotify() override;
    // The chat area's lines (chat_output.h). A system line goes into the chat windows (value:
    // the current one only; extra: the line is marked, the address itself is never kept), and
    // is kept and printed on stdout while no chat window exists.
    void AddSystemMessage(const char* text, int kind, int value = 0, void* extra = nullptr) override;
    void AddChatLine(const char* text, int channel, const char* speaker, bool unfiltered) override;
    void AddWhisperLine(const char* text, const char* speaker, const char* receiver, bool marked) override;
    void AddChatNoticeLine(const char* name, int formatText, const char* text) override;
    void AddChatRoomLine(const char* text) override;
    void AddChatRoomText(const char* text, uint32_t room) override;
    // A private conversation's two windows (2930, recorded in the conversation table, and 2910
    // with its lines), made once per conversation; window 2910 shown; both destroyed.
    void OpenChatRoomWnd(uint32_t conversation, const char* name) override;
    void ShowConversationWnd(uint32_t conversation) override;
    void CloseChatRoomWnd(uint32_t conversation) override;
    // The public room's window (1230, "WND_CHATROOM", the room id its user value) with its
    // minimised form (1244, "WND_CHATROOM_MIN"), made when the own character enters a room; the
    // own room opened (its name, master and row in the friend window's room list); a room's new
    // master; both windows destroyed (room_windows.cpp).
    void CreateChatRoomWnd(uint32_t room) override;
    void OnOwnChatRoomOpened(const char* title) override;
    void ShowChatRoomMaster(uint32_t room, const char* name, bool ownIsMaster) override;
    void DestroyChatRoomWnds() override;
    // The bubble window of a speaker that is not a player (window 252, a multi-line text 256
    // wide, fitted to the text), stacked above `below` or the chat window; the bubble text of
    // a bubble window; a character's title; the head-text popup (window 24250).
    WndHandle CreateChatBubbleWnd(const char* text, WndHandle below) override;
    void SetBubbleText(WndHandle bubble, const char* text) override;
    void SetObjectTitle(unsigned object, const char* text) override;
    void ShowHeadTextPopup(const char* text) override;
    void OpenPartnerNameWnd(const char* text) override;
    void ShowPetPreviewResult(const char* text) override;
    // A pair for the NPC quest marks goes to the proc's queue (its rules: stage_proc.h).
    void AddQuestMarkRequest(const char* text, const char* name) override;
    // The quest window (quest/quest_window.h): the taken quests' tree rebuilt with the tracking
    // the quest-track set asks for, the offered lists, a taken quest's row, its tracking mark,
    // the detail panel of the current page and the quest-track window.
    void InitQuestList() override { quest_window::InitQuestList(); }
    void UpdateQuestWnd() override { quest_window::UpdateQuestWnd(); }
    void UpdateQuestListEntry(int questId, int keepRow) override { quest_window::UpdateQuestListEntry(questId, keepRow); }
    bool SetQuestTracked(int questId, bool on) override { return quest_window::SetQuestTracked(questId, on); }
    void UpdateQuestContent() override { quest_window::UpdateQuestContent(); }
    void UpdateQuestTrack() override { quest_window::UpdateQuestTrack(); }
    void QueueQuestNpcMarks() override { quest_window::QueueQuestNpcMarks(); }
    void UpdateQuestMarksByName(const char* text, const char* name) override {
        quest_window::UpdateQuestMarksByName(text, name);
    }
    int ChatKindToFilterGroup(int chatKind) override { return ::ChatKindToFilterGroup(chatKind); }
    // The server's stored filter of a chat tab.
    bool SetChatFilter(int tab, int channelMask, int mode) override;
    // The text of the id as a system line of kind 7 in every chat window.
    void ShowSystemTextById(int textId);
    // The guild window's visible page and the Lua function UpdateGuildButton; the contribution
    // page's list (guild/guild_window.h).
    void UpdateGuildWnd() override;
    void UpdateGuildContribList() override;
    // Message 94's captcha window (account/captcha_window.h).
    void ShowCaptchaWnd(uint32_t a, uint32_t b, std::span<const uint8_t> picture) override;
    // The vote-draw window and its list (client/ui_logic/exchange/vote_draw_window.h).
    void OpenVoteDrawDlg() override;
    void UpdateVoteDrawList(std::span<const uint8_t> message) override;
    // The word-prize list (client/ui_logic/exchange/word_prize_window.h).
    void UpdateWordPrizeList() override;
    // The script function with the window-event table's notify reference (and the window when
    // it is not 0).
    void CallWithWndHandler(const char* function, unsigned window) override;
    // The own character (null without a proc or before it entered); the exchange window's search
    // edit (control 27706) and scroll bar (27705), null while WND_EXCHANGE is closed.
    CSprite* GetMainPlayer();
    CWndBase* GetExchangeSearchEdit();
    CWndBase* GetExchangeScrollBar();
    void HideWndIfShown(const char* luaName) override;
    bool DestroyWndByName(const char* luaName) override;
    void DestroyWndById(int id) override;
    void CallWndFunction(const char* function) override;
    // A dead own character's choices: Lua "ShowDeadOptionWindow" with the waiting-for-revival flag.
    void ShowDeadOptionWindow(bool flag) override;
    // The own character back to normal. The gathering window, while WND_GATHERING names one:
    // text 346 as a system line, Lua "HideGatherWnd", the own head text fades. The making
    // window: Lua "HideMakeWnd" and the head text fades. Nothing without the own character.
    void HideGatherWnd() override;
    void HideMakeWnd() override;
    // The NPC shop's window (client/ui_logic/shop) and the refresh of its goods' totals.
    void OpenNpcSaleWnd(int shopId) override;
    // The making window and the skill window's make panel (make/make_window.h).
    int MakeWndItemKind() override { return make_window::MakeWndItemKind(); }
    void UpdateMakeItemList(int kind) override { make_window::UpdateMakeItemList(kind); }
    void UpdateMakeButtons() override { make_window::UpdateMakeButtons(); }
    void UpdateMakeMaterials(WndHandle window, bool normal) override { make_window::UpdateMakeMaterials(window, normal); }
    void UpdateMakeTimes() override { make_window::UpdateMakeTimes(); }
    void ShowMakeDuration() override { make_window::ShowMakeDuration(); }
    void RefreshRepairWnd(WndHandle window) override;
    void RefreshNpcSaleWnd(int itemId) override;
    // The cancel key (commands/close_windows.cpp): the topmost closable window (topOnly) or
    // every one of the closable-window table and the special windows after it (repair, bank,
    // the skill-set window, the system window, the target window). 1 when the walk ended early
    // (a window closed in top-only mode, or the item-lock mode refused) or anything closed;
    // 0 when nothing closed, and in top-only mode also while a talk message is shown or no top
    // window is found.
    uint8_t CloseTopWindow(bool topOnly) override;
    // The stall's sale-trade window: WND_SALE_TRADE destroyed and its global emptied.
    void CloseSaleTradeWnd() override;
    // The pending look at another player's stall forgotten when the map's windows close.
    void ClearPendingSale() override;
    // OnTooltip of a slot icon or item-tooltip list (definition id) bound to the item or magic
    // provider (tooltips/providers.cpp), unless the binding table gives the control its own.
    void BindItemTooltip(int defId) override;
    void BindMagicTooltip(int defId) override;
    // The own stall's setup window (stall/stall_windows.h): its lists and buttons rebuilt from
    // the stall list, after the server's answers and after item changes; its licence line.
    void UpdateStallSetupWnd() override;
    void UpdateStallSaleRows(int listId, uint64_t id, uint32_t count) override;
    void OpenWordBuyConfirm(uint32_t window) override;
    void RefreshSaleWnd() override;
    bool RefreshSaleLicence() override;
    // The pet-equipment check windows made by their window scripts; what they show comes with
    // the equipment-pet windows.
    void CreateEquipPetAllCheck(int slot, int itemId) override;
    void CreateEquipPetAttribCheck() override;
    void CreateEquipPetValueCheck(int slot) override;
    // The friend window's tree list (on-line/off-line or grouped) and name lists.
    void BuildFriendStatusTree() override;
    void BuildFriendGroupTree() override;
    void RefreshNameLists(unsigned friendWnd) override;
    // The friend window's game menu (party/party_rows.h), refreshed after the own items changed.
    void GameMenu() override;
    // The achievement window's crown page (achievement/crown_windows.h): the equipped crown's
    // name, the crown and prestige panel and the prestige list, as the stage asks for them;
    // game.updatecrownwnd (the crown list, owned crowns only for a flag other than 0, then the
    // panel), game.updateprestwnd (the panel, then the prestige list) and game.clickcrown (a row
    // clicked, with the own character).
    void ShowEquippedCrownName(int crownId) override;
    void UpdateCrownPrestigePanel() override;
    void UpdatePrestigeList() override;
    void ShowGuildEmblem(uint32_t window) override;
    void UpdateCrownWnd(LuaInt ownedOnly);
    void UpdatePrestigeWnd();
    void ClickCrown(LuaInt row);
    // The event boards and the quiz marks (events/score_boards.h; defined in
    // events/event_window_members.cpp).
    void ShowScoreDigits(int side, int score) override;
    void ShowTeamScore(int kind, int score, int firstIcon) override;
    void UpdateEventMapSpeech() override;
    void UpdateCollectionWnd() override;
    void ShowStageScores(bool crystal, int crystal1, int crystal2, bool resource, int kind4, int kind5, int kind6,
                         int kind7, int kind8) override;
    void ShowFinalTowerBoard(int minutes, int seconds) override;
    void ShowRoundKillBoard(int first, int second, bool show) override;
    void DestroyFinalTowerBoard() override;
    void UpdateQuestionChances() override;
    void SetQuestionResult(int result) override;
    // The daily-event control of WND_DAILYEVENT (events/travel_windows.h).
    void LoadDailyEvent(std::span<const uint8_t> message) override;
    void UpdateDailyEvent(std::span<const uint8_t> message) override;
    void RefreshDailyEvent() override;
    int32_t GetDailyEventValue() override;
    // Deferred refresh 0: the achievement page of WND_ACHIMNT (achievement/achievement_windows.h).
    void RefreshAchievementWnd() override;
    // A top-level window with the window-event table as its notify object.
    bool CreateWndWithHandler(int defId) override;

    // ---- the plates over map objects and the target window (plates/head_plates.h) ----
    // The stage's plate rows: an NPC that came into view keeps its plate; a player's plate from
    // the stage is not a hover plate; a crown plate from the stage sits over the name plate only
    // while that is shown (ShowCharInfo).
    void UpdateNpcInfoWnd(unsigned target) override { plates_.UpdateNpcInfoWnd(target); }
    unsigned NpcInfoTarget() override { return plates_.NpcInfoTarget(); }
    void StepHeadPlates() override { plates_.Step(); }
    void UpdateHoverPlate(unsigned object) override { plates_.UpdateHoverPlate(object); }
    void OpenChatOptionForChar(unsigned character, bool moveCursor) override {
        plates_.OpenChatOptionForChar(character, moveCursor);
    }
    void AttachTitleWndToObject(unsigned object, int kind, const char* text) override {
        plates_.AttachTitleWndToObject(object, kind, text);
    }
    void ShowNpcPlate(unsigned object) override { plates_.ShowNpcPlate(object, true); }
    void ShowTotemPlate(unsigned object) override { plates_.ShowTotemPlate(object); }
    bool HasTotemPlate() override { return plates_.HasTotemPlate(); }
    void ShowPlayerPlate(unsigned object) override { plates_.ShowPlayerPlate(object, false); }
    void UpdateCharInfoPlate(unsigned object) override { plates_.RefreshPlayerPlate(object); }
    void AttachCrownPlate(unsigned object) override { plates_.AttachCrownPlate(object, false); }
    void AttachOwnCrownPlate(unsigned) override { plates_.AttachOwnCrownPlate(); }
    void ShowPartyHpBars(bool show) override { plates_.ShowPartyHpBars(show); }
    void ShowPartyInviteBubble(const char* name, int kind, int32_t lifetime) override {
        plates_.ShowPartyInviteBubble(name, kind, lifetime);
    }
    void ShowMiniGameInviteBubble(const char* name, int gameKind, int32_t lifetime) override {
        plates_.ShowMiniGameInviteBubble(name, gameKind, lifetime);
    }
    void ShowGuildInviteBubble(const char* text) override {
        plates_.ShowGuildInviteBubble(text, HeadPlates::kGuildInviteLifetime);
    }
    void ShowObjectIdPlates(bool show) override { plates_.ShowObjectIdPlates(show); }
    void RefreshListUnderMouse() override;
    void ToggleTooltipCompare() override;
    HeadPlates& plates() { return plates_; }

    // ---- the command bar's feature buttons (features/ui_feature_table.h) ----
    // Entering the world lays the bar out once per proc for the own character's level; a level
    // change unlocks more. The table and the mini map's open flag start again with every proc.
    void LayoutCommandBar(int level) override { featureTable.InitialLayout(level); }
    void UnlockFeaturesByLevel(int level) override { featureTable.UnlockFeaturesByLevel(level); }
    CUIFeatureTable featureTable;
    bool miniMapOpen = true;

    // ---- the auto-play robot's history window (autoplay/history_log.h) ----
    bool AddAutoHistoryLine(const char* text) override { return ::AddAutoHistoryLog(text); }
    // ---- the auto-play settings windows (autoplay/autoplay_windows.h) ----
    void UpdateAutoFightWnd() override { UpdateAutoSlotWindow("WND_AUTOFIGHT"); }
    void UpdateAutoOtherWnd() override { UpdateAutoSlotWindow("WND_AUTOOTHER"); }
    // A robot's purchase: the line joins the shop record, which the shop window then shows.
    void AddAutoMallLine(const char* line) override {
        AddShopRecord(line);
        UpdateAutoMallWindow();
    }

    // ---- the announcements (announce/announcements.h) ----
    // Map entry: every display idle, its objects and windows gone.
    void ResetStageBanners() override { announce_.Reset(); }
    // The in-game frame's four steps, in its order: the server banner is the marquee along the
    // top; the head-picture message is the speaker banner with its portrait; the notice
    // animations are the world-boss notices' animation, then their rows; the remaining notices
    // are the centre notice, then the start of a queued world-boss notice.
    void StepServerBanner() override { announce_.UpdateMarquee(); }
    void StepHeadPictureMessage() override { announce_.UpdateSpeakerBanner(); }
    void StepNoticeAnimations() override {
        announce_.AnimateBossNotices();
        announce_.LayoutBossNotices();
    }
    void StepNotices() override {
        announce_.UpdateCentreNotice();
        announce_.UpdateBossNotices();
    }
    // The queues the stage's handlers fill.
    void ShowServerBanner(const char* text) override { announce_.ShowServerBanner(text); }
    void QueueRoomBanner(const char* text) override { announce_.QueueRoomBanner(text); }
    void QueueChatRoomMessage(const char* text, const char* name, uint32_t senderId, int speakerKind,
                              uint32_t portrait, bool unfiltered, bool system) override {
        announce_.QueueChatRoomMessage(text, name, senderId, speakerKind, portrait, unfiltered, system);
    }
    void QueueNpcSpeech(const char* text, uint32_t bossId) override { announce_.QueueNpcSpeech(text, bossId); }
    announce::Announcements& announcements() { return announce_; }

    // ---- the chat area (chat/chat_area.h) ----
    void LayoutChatWnds() override;
    void NextSpeechMode() override;
    void PrevSpeechMode() override;
    void UpdateStateIcons() override;
    void UpdatePetStateIcons() override;
    void UpdatePartnerStateIcons(int member) override;

    // ---- the pet windows (pets/pet_windows.h) ----
    void InitPetInfoWnd() override { pets::InitPetInfoWnd(); }
    void UpdatePetWnd() override { pets::UpdatePetWnd(); }
    void UpdatePetInfoEnable() override { pets::UpdatePetInfoEnable(); }
    void UpdatePetInfoIcons() override { pets::UpdatePetInfoIcons(); }
    void UpdatePetPicture() override { pets::UpdatePetPicture(); }
    void UpdatePetResurrectList() override { pets::UpdatePetResurrectList(); }
    void SendPetEquipSuit() override { pets::SendPetEquipSuit(); }

    // ---- the character window and the life-skill windows (character/, skills/) ----
    // The character window bound live to the own character; its life-skill title; the life-skill
    // rows and the visible skills panel; the list of WND_SKILLS' active (1) or own (0) panel.
    void InitCharInfoWnd() override;
    void UpdateLifeSkillTitle() override;
    void UpdateSkillWnds() override;
    void UpdateSkillList(int activePanel) override;
    // The skill-change window of event 10 (skills/skill_change_window.h): opened, filled as it
    // opens, and closed with the map's windows.
    WndHandle OpenSkillChangeWnd(WndHandle remembered) override;
    void FillChangeSkillsWnd(WndHandle window) override;
    void CloseSkillChangeWnd() override;
    // The class skill-set window of event 12 (skills/skill_set_window.h): opened with its preset
    // buttons, filled with the classes, and a preset shown by its button's id.
    WndHandle OpenClassSkillsWnd(WndHandle remembered) override;
    void FillClassSkillsWnd(WndHandle window) override;
    void OnSkillPresetClick(WndHandle window, int iconId) override;
    // The records of the live numbers these windows follow (revoked with the proc).
    OwnLiveNumbers& liveNumbers() { return liveNumbers_; }

    // ---- the quick-command bar (quick/quick_bars.h) ----
    // The stage's refill after an entry of a page changed: the bar (WND_QUICK_COMMAND) takes its
    // drop filters and shows that page again when it is the page it shows (QUICK_COMMAND_PAGE);
    // a change on another page leaves the bar as it is. The bar's slots from its page.
    void ResetQuickCommandSlots(int page) override;
    void UpdateQuickCommandWnd() override;
    void UpdateQuickEmotes() override;

    // ---- the bank and the item mall (bank/bank_rows.h, mall/mall_window.h) ----
    void UpdateBankWnd() override;
    void UpdateMallItemUI() override;
    void UpdateMallStorage() override;
    bool MallWndExists() override;
    void OpenMallMessageWnd(int defId, int control) override;
    void UpdateFriendWndHead() override;
    bool IsDraggingFrom(int containerKind, int slot) override;
    void RefreshMallWindow(int code) override;
    void FillMallList(int control, const std::vector<MallListRow>& rows) override;
    int SelectedMallId(int control) override;
    void UpdateMallPointUI() override;
    void UpdatePendingCoin() override;
    void ShowMallTabs(int mainPage, bool first) override;

    // ---- the item windows (items/item_windows.cpp) ----
    // The refresh of every open item window after anything in the own containers changed;
    // nothing without an own character or while the refresh is suspended (from a map change
    // until the new map is entered). The carried items (3151-3200, the rented part's overlay
    // 16616 while the rented bag is not active, the money in 3034, 3036 enabled while the bank is
    // open); the package window's paging (its page buttons 3143 to 3146 enabled up to the last
    // usable page, items/bag_paging.h, a current page beyond it lowered) and its 25 slots with
    // overlay 3402 beyond the capacity, else 3401; the equipment, costumes, pet equipment,
    // equipment pets (with their names), doll-card bag, house deed and the house pet and egg slots.
    void UpdateItemUI() override;
    // One slot control from an own container index: picture, live count, the record's id as
    // user value, marks (cannot use, the weapon and costume pairs, the pet that is out, dead
    // pets, locked house slots) and the durability and placed-furniture backgrounds. An empty
    // index clears the control; an item without a record leaves it; a null control does nothing.
    void SetItemSlot(CWndBase* control, int index);
    // A control's picture from an item record (null: no picture).
    static void SetIconFromItemDef(CWndBase* control, const ItemDefine* record);
    // The equipment pets' names (controls 18251-18290 of WND_EQUIP_PET_NEW, "" for an empty
    // index) and the ten house pet and house egg slots.
    void UpdateEquipPetNewNames();
    void UpdateHousePetWnd() override;
    void UpdateHouseMobGenWnd();
    // Another player's equipment (WND_EQUIP_VIEW open): slot 0 shows in control 2481, slot n in
    // 2470 + n, from the view container; slots outside 0 to 11, an empty slot or an item without
    // a record change nothing.
    void SetEquipViewSlot(int slot) override;
    // The map change: every item slot's count text taken again from its binding (a slot without
    // one shows nothing) and the item refresh suspended until the new map is entered.
    void ClearItemSlotTexts() override;
    // game.inititemwnd: the drop filters of the window's slot controls by kind (0 carried items,
    // 1 a package page, 2 equipment, 3 costumes, 4 the doll-card bag, 5 the house deed, 6 and 7
    // the house pet and egg slots, 8 the furniture recycle slots, 9 the equipment pets, 10 the
    // pet equipment), then the item windows' refresh; kind 0 on WND_ITEM also refreshes the sort
    // button (24409: icon 16153 and disabled while a sort runs, else 16152 and enabled) and
    // calls Lua UpdateAutoSortItemButton.
    void InitItemWnd(LuaInt window, LuaInt kind);
    // game.autosortitem: refused with text 4275 while the bank, a trade, a sale, the stall's
    // sale trade, making or the NPC shop is open, the cursor mode is not 0, or a drag is held;
    // else, once the sort wait allows it, the sort request (net command 81) and the wait starts.
    bool AutoSortItem();
    // game.isautosortitemready: the sort wait is over and no sort is requested or running.
    bool IsAutoSortItemReady();
    // The item fuse's four slots (items/item_fuse.h): emptied by the item use when the fuse window
    // is closed, asked whether an item lies in them; game.fuseok clears the result and sends the
    // fuse request with its mode. UpdateFuseSlots shows fuse slots 0, 3, 1, 2 in controls 15004 to
    // 15007 of WND_FUSE: the own item of the slot's serial among the carried items and the bag
    // (picture, count); a slot whose item is gone shows nothing and is cleared.
    void ClearFuseSlots() override { itemFuse.ClearSlots(); }
    bool FuseContains(uint64_t serial) override { return itemFuse.ContainsSerial(serial); }
    void FuseOk(LuaInt mode);
    void UpdateFuseSlots() override;
    // The server's fuse event: value -1 puts the own item of container index `id` into fuse slot
    // 0 (an empty index empties it) and shows it in control 15004 of WND_FUSE with the count 1;
    // value 0 shows the own item of index `id` in the result control 15008 and makes the index
    // the result (B); another value shows item id `id` with that count there and makes the item
    // id the result (A). The fuse state changes whether the window is open or not.
    void OnEventFuse(int id, int value) override;
    // The stage's fuse checks reach the slots and the result through these.
    uint64_t FuseSlotSerial(int index) override { return itemFuse.GetSlotSerial(index); }
    void SetFuseSlot(int index, const CItem* item) override { itemFuse.SetSlot(index, item); }
    void ClearFuseResult() override { itemFuse.ClearResult(); }
    int SlotKindOfControl(int controlId) override;
    int SlotIndexOfControl(int controlId) override;
    // The lines window of every conversation the conversation table holds a window for.
    std::vector<unsigned> OpenConversationWnds() override;
    CItemFuse itemFuse;
    // The mall storage's entries (slots 0 to 9): count (0: empty), item id, the sender's name
    // (empty: none) and the servers it may be used on (bit n - 1: server n; 0: any). The least
    // record the tooltips read; nothing fills it until the mall store does.
    struct MallStorageEntry {
        uint32_t count = 0;
        int32_t itemId = 0;
        std::string sender;
        uint64_t servers = 0;
    };
    std::array<MallStorageEntry, 10> mallStorage{};
    // The gauge table whose pairs (entry n and n + 9, n 0 to 8) the gauge controls' tooltips
    // show; no message fills it yet.
    std::array<uint32_t, 18> gaugeTable{};
    // The rate bonus the server grants to item-on-item uses (0 to 40; 0 until a message sets it).
    int serverRateBonus = 0;
    // ---- the house windows (house/house_windows.h) ----
    // Whether the furniture recycle window took a used bag item (while it is closed it takes
    // nothing); the house information, furniture information and list, the recycle window opened
    // through Lua CreateFurnitureRecycleWnd, the ranking's billboard list.
    bool UseItemOnFurnitureRecycle(int slot);
    // The furniture picked and moved on the house map and the farm plot's value (the proc's).
    HouseEditState house;
    void UpdateHouseInfo(const HouseInfo& info) override;
    void UpdateFurnitureInfoWnd(int mode) override;
    void UpdateFurnitureList() override;
    void OpenFurnitureRecycleWnd() override;
    void UpdateHouseBillboardList() override;
    void CreateHitParadeWin() override;
    void SetupHitParadeHouseLists() override;
    void UpdateHitParadeHouseList() override;
    void UpdateHouseScoreList() override;
    void FillHitParadeList(unsigned window, int subWindow, const std::vector<RankedEntry>& rows, int type) override;
    void OpenFurnitureMenu(unsigned object) override;
    void OpenHouseObjMenu(unsigned object) override;
    void ShowHouseWaitList(unsigned house) override;
    void OpenFarmControl(unsigned object, int x, int y) override;
    // The house's pet and egg slots the house data unlocks (0 until the house data sets them).
    int housePetSlots = 0;
    int houseEggSlots = 0;
    // The NPC shop's amount marker: -1 after every item refresh (the sell list is refilled), 0
    // once the amount editor has shown the row.
    int npcSaleAmountMarker = -1;
    // Set by a click on a row of the stall-trade window: the next refresh of its amount editor
    // toggles the row's amount.
    int saleTradeToggle = 0;
    // The shop id of the NPC shop window opened last (its goods list is refilled from it).
    int npcShopId = 0;

    // Operations on the control of a window whose definition id is the value of a Lua global:
    // its text as "%I64u", as "%d" or as given (text controls), enabled, its picture, shown. A
    // missing window or control, or a control of another kind, changes nothing.
    void SetCtrlTextU64(CWndBase* window, const char* global, uint64_t value);
    void SetCtrlTextInt(CWndBase* window, const char* global, int32_t value);
    void SetCtrlText(CWndBase* window, const char* global, const char* text);
    void EnableCtrl(CWndBase* window, const char* global, bool enable);
    void SetCtrlIcon(CWndBase* window, const char* global, int iconId);
    void ShowCtrl(CWndBase* window, const char* global, bool show);

    // The bag pages: the current bag page (0 to 3) and the shop's bag page (0 to 1), which the
    // paged slot controls read. SetPackagePage stores a page 0 to 3 and refreshes the item
    // windows; any other page changes nothing.
    void SetPackagePage(LuaInt page);
    // The slot index that a slot control shows on the current pages (-1: no item slot).
    int GetItemSlot(LuaInt ctrlId);
    // The own bag's size (the bag item's capacity, raised to the highest occupied bag slot).
    int GetBagSize();
    int bagPage = 0;
    int mallPage = 0;

    // The bag auto-sort wait. Ready while no sort runs, else only once 60,000 ms of the tick
    // count have passed since the sort began (unsigned difference, so a wrapped count still
    // counts). Start marks the sort running at the current tick; Reset ends the wait (the
    // request, the running mark and its start) and lets Lua refresh the sort button.
    bool IsAutoSortReady() override;
    void ResetAutoSort() override;
    void StartAutoSort();
    uint32_t autoSortStartMs = 0;

    // The collection book turned to the page of an item kind and its collection value (the
    // category of the kind and the sub page of the value, both known): the Lua globals
    // CLTN_MainPage and CLTN_SubPage, then Lua CLTNChangeMainPage.
    bool ChangeCollectionPage(int kind, int value) override;

    // The records of the item-use confirmation windows, by window handle: each lives as long as
    // its window (a record whose window is gone is never answered and is dropped at the next
    // attach; all go with the proc). The record of a window that lives, else null.
    struct ItemUseConfirmRecord {
        int mode = 0;
        int toolSlot = -1;
        uint32_t target = 0;  // a bag slot or a character id
        bool special = false;
    };
    void AttachItemUseConfirm(unsigned window, int mode, int toolSlot, uint32_t target, bool special) override;
    const ItemUseConfirmRecord* FindItemUseConfirm(unsigned window);

    // A drag from a slot: the record takes the five words and the window manager's drag slot
    // points at it.
    void StartDrag(CWndManagerEx::DragState& slot, const DragRecord& words);

    // The live counts of item slots (bank and mall slots bind through it too).
    ItemCountBindings& itemCounts() { return itemCounts_; }
    CWndHandler& wndHandler() { return wndHandler_; }
    CTestWndHandler& testWndHandler() { return testWndHandler_; }
    ChatOutput& chat() { return chat_; }
    // The characters' titles (message 67 of kind 1) by object handle, at most 32 bytes each.
    std::map<unsigned, std::string> titles;
    // The windows kept by BindWindowEvents (0: none).
    uint32_t tuitionWnd = 0;
    uint32_t charInfoWnd = 0;
    // The one record of item, emote, magic, quick-key and star-card drags: it lives from one drag
    // to the next (nothing clears it after a drop).
    DragRecord dragRecord;

private:
    // The scripts' one reference to the window-event table (0 until first issued).
    uint32_t HandlerRef();
    uint32_t handlerRef_ = 0;
    // Windows made by the proc keep this notify object, so it lives as long as the program.
    CWndHandler wndHandler_;
    CTestWndHandler testWndHandler_;
    ChatOutput chat_;
    HeadPlates plates_;
    announce::Announcements announce_;
    std::map<unsigned, ItemUseConfirmRecord> itemUseConfirms_;
    // The live numbers of the item slots (counts by container, slot and serial; the money),
    // revoked with the proc.
    ItemCountBindings itemCounts_;
    OwnLiveNumbers liveNumbers_;
    // The calls by name to the windows of later work that the item refresh makes.
    void UpdateNPCSaleSellWnd();
    void UpdateRepairList();
    void UpdateMakeWndMaterials();
    void UpdateAutoAssistWnd() { UpdateAutoAssistWindow(); }
    void UpdateAutoPetWnd() { UpdateAutoSlotWindow("WND_AUTOPET"); }
    void UpdateAutoSupplyWnd() { UpdateAutoSlotWindow("WND_AUTOSUPPLY"); }
};

// The one window side of the program.
StageWindowUi& GetStageWindowUi();
// Registers the window side with the stage and the toolkit (the program entry calls it once).
void RegisterUiLogicLinks();
