// The window side of the stage proc.
#include "client/ui_logic/stage/stage_window_ui.h"

#include <algorithm>

#include "client/data/strings/string_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/ui_logic/account/captcha_window.h"
#include "client/ui_logic/exchange/exchange_window.h"
#include "client/ui_logic/exchange/vote_draw_window.h"
#include "client/ui_logic/exchange/word_prize_window.h"
#include "client/ui_logic/achievement/crown_windows.h"
#include "client/ui_logic/bank/bank_rows.h"
#include "client/ui_logic/binding/binding_table.h"
#include "client/ui_logic/pets/looked_up_numbers.h"
#include "client/ui_logic/friends/friend_windows.h"
#include "client/ui_logic/guild/guild_window.h"
#include "client/ui_logic/items/slot_index.h"
#include "client/ui_logic/lua/game_library.h"
#include "client/ui_logic/mall/mall_window.h"
#include "client/ui_logic/party/party_rows.h"
#include "client/ui_logic/pet_equip/equip_pet_windows.h"
#include "client/ui_logic/shop/shop_rows.h"
#include "client/world/chars/char_object.h"
#include "client/world/items/item.h"
#include "client/world/objects/sprite.h"
#include "engine/core/clock.h"
#include "engine/timing/engine_math.h"
#include "engine/util/client_utils.h"
#include "engine/util/format_checked.h"

namespace {

// The chat-room strip of WND_CHATROOM and the text of a room's own window.
constexpr int kChatRoomStrip = 1237;
constexpr int kChatRoomText = 2913;
// A private conversation's two windows: the one the conversation table records (its data word the
// handle of the other) and the one with the conversation's lines (its data word the conversation
// id).
constexpr int kConversationFrameWnd = 2930, kConversationWnd = 2910;
constexpr int kExchangeSearchEdit = 27706, kExchangeScrollBar = 27705;
// The chat bubble of a speaker that is not a player, its width and its extra style.
constexpr int kChatBubbleWnd = 252, kChatBubbleWidth = 256;
constexpr uint32_t kChatBubbleStyle = 0x8000;
// The head-text popup, its text control and format text (the text as its one argument).
constexpr int kHeadTextPopup = 24250, kHeadTextPopupText = 24251, kHeadTextFormat = 948;
// Room for the formatted line including its ending zero, so a head text shows at most 255 bytes.
constexpr size_t kHeadTextBytes = 256;
// A bubble window's text control by the bubble's definition (pairs of first and last ids); any
// other bubble writes control 3649.
struct BubbleTextControl {
    // `first` and `last` bound the definition ids inclusively, and `control` is the child that
    // receives the text.
    int first, last, control;
};
// The ranges do not overlap, so at most one row matches a bubble. In each row the control has the
// same id as the end of the range: bubble 3779 or 3780 writes control 3780, while 3778 lies
// between two rows and falls to 3649.
constexpr BubbleTextControl kBubbleTextControls[] = {{3776, 3777, 3777}, {3779, 3780, 3780}, {3782, 3783, 3783},
                                                     {27650, 27651, 27651}, {27653, 27654, 27654},
                                                     {27656, 27657, 27657}};
constexpr int kOtherBubbleText = 3649;
// A title is 32 bytes of text plus the ending zero.
constexpr size_t kTitleBytes = 33;
constexpr int kCharInfoTitle = 376;

// Scripts publish a window by storing its handle in a Lua global. The handle is looked up in the
// manager on each call and no pointer is kept, so a window closed in the meantime comes back as
// null. Handle 0 counts as no window.
CWndBase* WindowOfGlobal(const char* name) {
    CWndManagerEx* manager = GetLuaWindowManager();
    if (!manager || !name) return nullptr;
    const uint32_t handle = GetLua().GetGlobalNumber(name);
    return handle ? manager->GetWnd(handle) : nullptr;
}

void SetGlobalNil(const char* name) { GetLua().SetGlobalNil(name); }

// A null parent or a missing manager gives null. Callers can therefore nest WindowOfGlobal,
// ChildOf and a dynamic_cast and test only the final pointer.
CWndBase* ChildOf(CWndBase* wnd, int defId) {
    CWndManagerEx* manager = GetLuaWindowManager();
    return wnd && manager ? manager->FindChild(wnd->handle, defId) : nullptr;
}

// The own character's name; null while the own character is not in the world.
const char* OwnName() {
    // The text belongs to the character data of the proc. It is fetched again for each chat line
    // and must not be kept after the character leaves the world.
    if (!CurrentStageProc || !CurrentStageProc->OwnCharacter()) return nullptr;
    return CurrentStageProc->Character().Own().name;
}

}  // namespace

// The leading `::` picks the free function of the same name; without it this method would call
// itself. The two services attached here are detached again in ReleaseStageWindows.
void StageWindowUi::RegisterGameLibraries() {
    ::RegisterGameLibraries();
    AttachExchangeServices();
    AttachVoteDrawServices();
}

// This object is a single static that outlives each stage proc, so whatever belongs to one proc
// has to be reset here by hand. A new member with per-proc content needs a line here too, or the
// next proc starts with the old value.
void StageWindowUi::ReleaseStageWindows() {
    titles.clear();
    DetachExchangeServices();
    DetachVoteDrawServices();
    // The drag record is a member, so its address stays valid after the proc ends. References that
    // scripts hold to it have to be revoked explicitly, or they would go on resolving to the
    // emptied record.
    GetScriptRefs().RevokeObject(&dragRecord);
    // The manager's drag pointer is dropped only when it points at this record; a drag that
    // carries other data is left as it is.
    if (CWndManagerEx* manager = GetLuaWindowManager())
        if (manager->drag.data == &dragRecord) manager->drag.data = nullptr;
    dragRecord = {};
    // The pages and the sort wait belong to the proc: the next one starts on the first pages.
    bagPage = 0;
    mallPage = 0;
    autoSortStartMs = 0;
    house = {};
    itemUseConfirms_.clear();
    itemCounts_.RevokeAll();
    liveNumbers_.RevokeAll();
    PartyAndPetNumbers().RevokeAll();
    bank::Numbers().RevokeAll();
    mall_window::Numbers().RevokeAll();
    mall_window::ForgetLists();
    itemFuse.Reset();
    mallStorage = {};
    gaugeTable = {};
    plates_.Release();
    // The proc's objects and windows go with it: the next proc starts with empty displays.
    announce_ = announce::Announcements{};
    featureTable = CUIFeatureTable{};
    miniMapOpen = true;
}

// Both numbers are worked out and checked before Lua is touched, so an unknown kind or value
// returns false and leaves the collection page globals as they were. The globals are set before
// CLTNChangeMainPage runs, since that function receives no arguments.
bool StageWindowUi::ChangeCollectionPage(int kind, int value) {
    const int category = GetCollectionCategory(kind), sub = CharacterArea::CollectionSubKind(kind, value);
    if (category < 0 || sub < 0) return false;
    CLua& lua = GetLua();
    lua.SetGlobalInt("CLTN_MainPage", category);
    lua.SetGlobalInt("CLTN_SubPage", sub);
    lua.CallFunction("CLTNChangeMainPage");
    return true;
}

// Keeps what a confirm window is about, keyed by the window's handle, until FindItemUseConfirm
// asks for it. A window that is not open gets no record. Each attach also sweeps out the records
// of closed windows, so the map does not grow with every confirm ever shown.
void StageWindowUi::AttachItemUseConfirm(unsigned window, int mode, int toolSlot, uint32_t target, bool special) {
    CWndManagerEx* windows = CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr;
    if (!windows || !windows->GetWnd(WndHandle(window))) return;
    // Handles carry a generation, so a record left by a destroyed window never names a new one.
    std::erase_if(itemUseConfirms_, [windows](const auto& entry) { return !windows->GetWnd(WndHandle(entry.first)); });
    // A second attach to the same window replaces its earlier record.
    itemUseConfirms_[window] = {mode, toolSlot, target, special};
}

// Returns a pointer into the map, so use it at once: a later attach or lookup can erase the entry
// once its window has closed.
const StageWindowUi::ItemUseConfirmRecord* StageWindowUi::FindItemUseConfirm(unsigned window) {
    CWndManagerEx* windows = CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr;
    auto it = itemUseConfirms_.find(window);
    if (it == itemUseConfirms_.end()) return nullptr;
    // The record counts only while its window is open. Otherwise, and also when there is no window
    // manager, it is erased on the spot and the caller gets null.
    if (windows && windows->GetWnd(WndHandle(window))) return &it->second;
    itemUseConfirms_.erase(it);
    return nullptr;
}

// The words are copied into the member first, because the drag slot keeps only a pointer and the
// caller's record may be a temporary. There is one such record, so starting another drag
// overwrites the words of the previous one.
void StageWindowUi::StartDrag(CWndManagerEx::DragState& slot, const DragRecord& words) {
    dragRecord = words;
    slot.data = &dragRecord;
}

// Puts the handler table and the chat output back to their starting state. BindWindowEvents is
// what fills the table, so clearing has to come before binding.
void StageWindowUi::AttachWndHandler() {
    wndHandler_.Clear();
    chat_.ResetFilters();
    chat_.currentWindow = ChatOutput::kNoCurrentWindow;
}

// The order matters: the scripts create their windows first, and only then are the globals read
// that name those windows. Moving a read above the script call that sets its global would bind the
// row to whatever the global held before.
void StageWindowUi::BindWindowEvents() {
    CLua& lua = GetLua();
    if (CurrentStageProc) CurrentStageProc->progression().RobotLoad();
    // The scripts receive the table as a notify reference, never as an address.
    lua.CallFunctionObject("CreateMainWnd", HandlerRef());
    lua.CallFunction("CreateTuitionWnd");
    tuitionWnd = lua.GetGlobalNumber("WND_TUTIONWINDOW");
    lua.CallFunction("TuitionResetTips");
    // A row's id from a Lua global is read now; changing the global later rebinds nothing.
    auto idOfGlobal = [](const char* global) { return GetLua().GetGlobalNumber(global); };
    // The rows are applied in two runs that together cover the table once: the first
    // kEarlyBindingRows rows, then the rest. The character info handle is read between the two.
    const auto rows = WindowBindingRows();
    ApplyWindowBindings(wndHandler_, rows.first(kEarlyBindingRows), idOfGlobal);
    charInfoWnd = lua.GetGlobalNumber("WND_CHAR_INFO");
    ApplyWindowBindings(wndHandler_, rows.subspan(kEarlyBindingRows), idOfGlobal);
    // Set last, so the flag is not raised while only part of the rows is applied.
    wndHandler_.bound = true;
}

// The reference is issued on first use and kept in handlerRef_. It is issued again only when the
// script side no longer resolves it, for example after it was revoked. The cast to IWndNotify*
// fixes which base address is stored, which has to match the kind given with it.
uint32_t StageWindowUi::HandlerRef() {
    // The table lives as long as the program, so one reference serves every proc.
    if (!handlerRef_ || !GetScriptRefs().ResolveAny(handlerRef_, ScriptRefKind::NotifyObject))
        handlerRef_ = GetScriptRefs().Issue(static_cast<IWndNotify*>(&wndHandler_), ScriptRefKind::NotifyObject,
                                            ScriptRefLife::Owned);
    return handlerRef_;
}

// Window 0 means that there is no window to pass: the script function then gets the handler
// reference alone instead of the reference and a zero. A null name is ignored.
void StageWindowUi::CallWithWndHandler(const char* function, unsigned window) {
    if (!function) return;
    if (window) GetLua().CallFunctionObjectInt(function, HandlerRef(), window);
    else GetLua().CallFunctionObject(function, HandlerRef());
}

IWndNotify* StageWindowUi::StageWndNotify() { return &wndHandler_; }

void StageWindowUi::StartTestStage() { testWndHandler_.StartTestStage(); }

void StageWindowUi::TestStageTick() {
    GameWindowKeys keys;
    testWndHandler_.TestTick(keys);
}

void StageWindowUi::RunConsoleFreeWin(const char* argument) { testWndHandler_.RunMember("freewin", argument); }

void StageWindowUi::AddQuestMarkRequest(const char* text, const char* name) {
    if (CurrentStageProc) CurrentStageProc->QueueQuestMarkNames(text, name);
}

// `value` and `extra` serve only as flags here: nonzero or not, null or not. The object behind
// `extra` is not read. When the chat output does not take the line, it goes to KeepSystemMessage
// instead, without the two flags.
void StageWindowUi::AddSystemMessage(const char* text, int kind, int value, void* extra) {
    if (!chat_.AddSystemMessage(text, kind, value != 0, extra != nullptr)) KeepSystemMessage(text, kind);
}

// An id without text still adds a line, an empty one.
void StageWindowUi::ShowSystemTextById(int textId) {
    const char* text = GetMsgString(textId);
    AddSystemMessage(text ? text : "", kSystemLineKind);
}

void StageWindowUi::ShowCaptchaWnd(uint32_t a, uint32_t b, std::span<const uint8_t> picture) {
    ShowCaptchaWindow(a, b, picture);
}

// The own name is passed along with each line and is null until the own character is in the world,
// so the chat output has to cope with a null name.
void StageWindowUi::AddChatLine(const char* text, int channel, const char* speaker, bool unfiltered) {
    chat_.AddChatLine(text, channel, speaker, unfiltered, OwnName());
}

void StageWindowUi::AddWhisperLine(const char* text, const char* speaker, const char* receiver, bool marked) {
    chat_.AddWhisperLine(text, speaker, receiver, marked, OwnName(),
                         CurrentStageProc ? &CurrentStageProc->lastWhisperPartner : nullptr);
}

void StageWindowUi::AddChatNoticeLine(const char* name, int formatText, const char* text) {
    chat_.AddChatNoticeLine(name, formatText, text, OwnName());
}

// Returns 0 when the manager, the definition or the expected window type is missing. The bubble is
// created without a notify handler, and the caller owns the returned handle.
WndHandle StageWindowUi::CreateChatBubbleWnd(const char* text, WndHandle below) {
    CWndManagerEx* manager = GetLuaWindowManager();
    if (!manager || !manager->Definitions().count(kChatBubbleWnd)) return 0;
    auto* bubble = dynamic_cast<CWndMultiStatic*>(manager->CreateWnd(kChatBubbleWnd, 0, 0, nullptr));
    if (!bubble) return 0;
    bubble->AddText(text ? text : "", 0);
    // Fitting comes after AddText because the size follows from the text already in the control.
    bubble->FitToText(kChatBubbleWidth, 0, 0, 0);
    bubble->style |= kChatBubbleStyle;
    // With a handle in `below` the bubble is put directly above that window, which lets callers
    // stack bubbles; with 0 it goes above the chat window. If the anchor is gone, the bubble keeps
    // the place it got on creation.
    CWndBase* anchor = below ? manager->GetWnd(below) : WindowOfGlobal("WND_CHAT");
    if (anchor) manager->InsertAbove(bubble->handle, anchor->handle);
    return bubble->handle;
}

void StageWindowUi::SetBubbleText(WndHandle bubble, const char* text) {
    CWndManagerEx* manager = GetLuaWindowManager();
    CWndBase* wnd = manager && bubble ? manager->GetWnd(bubble) : nullptr;
    if (!wnd) return;
    // Start with the default control and let a matching row replace it. Definition 27653 ends with
    // control 27654, and a definition in no row keeps 3649.
    int control = kOtherBubbleText;
    for (const BubbleTextControl& row : kBubbleTextControls)
        if (wnd->definitionId >= row.first && wnd->definitionId <= row.last) control = row.control;
    // Nothing is written when the bubble lacks the control or the control is not a static text.
    // The text passes through the chat mask before it is shown.
    if (auto* target = dynamic_cast<CWndStatic*>(ChildOf(wnd, control)))
        target->SetText(MaskedChatText(text ? text : "", true).c_str());
}

// The cut title is stored for every object, also those that are not the own character. Null text
// stores an empty title and does not remove the entry.
void StageWindowUi::SetObjectTitle(unsigned object, const char* text) {
    char title[kTitleBytes] = {};
    StrCopyN(title, text ? text : "", int(sizeof title - 1));
    titles[object] = title;
    // `object` is a sprite handle. Only a match with the own character's handle goes on to the
    // character info window, and the stored title stays in place when that window is not open.
    CSprite* own = GetMainPlayer();
    if (own && own->handle == object)
        if (auto* field = dynamic_cast<CWndStatic*>(ChildOf(WindowOfGlobal("WND_CHAR_INFO"), kCharInfoTitle)))
            field->SetText(title);
}

// Window 24250 made with its control 24251 showing the line.
void StageWindowUi::OpenPartnerNameWnd(const char* line) {
    CWndManagerEx* manager = GetLuaWindowManager();
    if (!manager || !manager->Definitions().count(kHeadTextPopup)) return;
    CWndBase* popup = manager->CreateWnd(kHeadTextPopup, 0, 0, &wndHandler_);
    if (auto* field = dynamic_cast<CWndStatic*>(ChildOf(popup, kHeadTextPopupText))) field->SetText(line ? line : "");
}

// Does nothing before the own character exists. Null text is formatted as an empty string, because
// the format's argument must be a valid pointer.
void StageWindowUi::ShowHeadTextPopup(const char* text) {
    if (!GetMainPlayer()) return;
    char line[kHeadTextBytes] = {};
    FormatChecked(line, sizeof line, GetMsgString(kHeadTextFormat), text ? text : "");
    OpenPartnerNameWnd(line);
}

void StageWindowUi::ShowPetPreviewResult(const char* text) {
    constexpr int kPetPreviewResultText = 15035;
    if (auto* field = dynamic_cast<CWndStatic*>(ChildOf(WindowOfGlobal("WND_FUSE_PET_PREVIEW_RES"), kPetPreviewResultText)))
        field->SetText(text ? text : "");
}

void StageWindowUi::AddChatRoomLine(const char* text) {
    if (auto* strip = dynamic_cast<CWndMultiStatic*>(ChildOf(WindowOfGlobal("WND_CHATROOM"), kChatRoomStrip)))
        strip->AddLine(text ? text : "", 0, WndLineData{}, 0);
}

namespace {
// The window a conversation's table entry records, and the one with its lines: the recorded window
// itself when it holds the text control, else the window its data word names.
CWndBase* RecordedConversationWnd(CWndManagerEx& manager, uint32_t conversation) {
    // A recorded handle whose window has closed gives null, the same as no record. OpenChatRoomWnd
    // relies on this to open a conversation again after its window is gone.
    const uint32_t handle = CurrentStageProc ? CurrentStageProc->social().FindChatRoomWnd(conversation) : 0;
    return handle ? manager.GetWnd(handle) : nullptr;
}
CWndBase* ConversationLinesWnd(CWndManagerEx& manager, CWndBase* recorded) {
    // Two layouts are accepted. A recorded window that holds control 2913 is itself the lines
    // window; a frame without that control leads on through its data word. A null input passes
    // straight through, so callers can chain the two lookups.
    if (!recorded || ChildOf(recorded, kChatRoomText)) return recorded;
    return recorded->appdata ? manager.GetWnd(recorded->appdata) : nullptr;
}
}  // namespace

void StageWindowUi::AddChatRoomText(const char* text, uint32_t room) {
    CWndManagerEx* manager = GetLuaWindowManager();
    if (!manager) return;
    CWndBase* wnd = ConversationLinesWnd(*manager, RecordedConversationWnd(*manager, room));
    if (auto* lines = dynamic_cast<CWndMultiStatic*>(ChildOf(wnd, kChatRoomText)))
        lines->AddLine(text ? text : "", 0, WndLineData{}, 0);
}

// Does nothing when the conversation already has a live window. Both definitions are checked
// before anything is created, so a missing one does not leave half a pair on screen. The name
// argument is not used.
void StageWindowUi::OpenChatRoomWnd(uint32_t conversation, const char*) {
    CWndManagerEx* manager = GetLuaWindowManager();
    if (!manager || !CurrentStageProc || RecordedConversationWnd(*manager, conversation)) return;
    if (!manager->Definitions().count(kConversationFrameWnd) || !manager->Definitions().count(kConversationWnd)) return;
    // The lines window comes first because the frame has to record its handle. If the frame then
    // cannot be made, the lines window is destroyed again.
    CWndBase* lines = manager->CreateWnd(kConversationWnd, 0, 0, &wndHandler_);
    CWndBase* frame = lines ? manager->CreateWnd(kConversationFrameWnd, 0, 0, &wndHandler_) : nullptr;
    if (!frame) {
        if (lines) manager->DestroyWnd(lines->handle);
        return;
    }
    lines->appdata = conversation;
    // This link is what ConversationLinesWnd follows: table entry to frame, frame to lines.
    // Without it AddChatRoomText would find no control to write to.
    frame->appdata = lines->handle;
    // When the table refuses the frame's handle, both windows are destroyed: no later lookup by
    // conversation could reach them to add text or close them.
    if (!CurrentStageProc->social().ChatTableSetWnd(conversation, frame->handle)) {
        manager->DestroyWnd(frame->handle);
        manager->DestroyWnd(lines->handle);
    }
}

void StageWindowUi::ShowConversationWnd(uint32_t conversation) {
    CWndManagerEx* manager = GetLuaWindowManager();
    if (!manager) return;
    if (CWndBase* lines = ConversationLinesWnd(*manager, RecordedConversationWnd(*manager, conversation))) lines->Show(true);
}

void StageWindowUi::CloseChatRoomWnd(uint32_t conversation) {
    CWndManagerEx* manager = GetLuaWindowManager();
    CWndBase* frame = manager ? RecordedConversationWnd(*manager, conversation) : nullptr;
    if (!frame) return;
    CWndBase* lines = ConversationLinesWnd(*manager, frame);
    // Both handles are copied before the first DestroyWnd, since the window pointers may not be
    // used after it. When the recorded window is itself the lines window, linesHandle stays 0 and
    // it is not destroyed twice.
    const uint32_t frameHandle = frame->handle, linesHandle = lines && lines != frame ? lines->handle : 0;
    manager->DestroyWnd(frameHandle);
    if (linesHandle) manager->DestroyWnd(linesHandle);
}

// Gives the handles of the lines windows, not of the frames. Conversations in the table without a
// live window are left out, so the result can be shorter than the table.
std::vector<unsigned> StageWindowUi::OpenConversationWnds() {
    CWndManagerEx* manager = GetLuaWindowManager();
    std::vector<unsigned> windows;
    if (!manager || !CurrentStageProc) return windows;
    for (uint32_t conversation : CurrentStageProc->social().ChatTableRoomIds())
        if (CWndBase* lines = ConversationLinesWnd(*manager, RecordedConversationWnd(*manager, conversation)))
            windows.push_back(lines->handle);
    return windows;
}

CSprite* StageWindowUi::GetMainPlayer() { return CurrentStageProc ? CurrentStageProc->OwnCharacter() : nullptr; }

CWndBase* StageWindowUi::GetExchangeSearchEdit() { return ChildOf(WindowOfGlobal("WND_EXCHANGE"), kExchangeSearchEdit); }

CWndBase* StageWindowUi::GetExchangeScrollBar() { return ChildOf(WindowOfGlobal("WND_EXCHANGE"), kExchangeScrollBar); }

bool StageWindowUi::SetChatFilter(int tab, int channelMask, int mode) { return chat_.SetStoredFilter(tab, channelMask, mode); }

void StageWindowUi::HideWndIfShown(const char* luaName) {
    CWndBase* wnd = WindowOfGlobal(luaName);
    if (wnd && wnd->visible) wnd->Show(false);
}

// Returns false and leaves the global alone when it names no live window.
bool StageWindowUi::DestroyWndByName(const char* luaName) {
    CWndBase* wnd = WindowOfGlobal(luaName);
    if (!wnd) return false;
    // The manager needs no check here, because WindowOfGlobal found a window through it. The
    // global is cleared afterwards so that scripts do not keep the handle of a destroyed window.
    GetLuaWindowManager()->DestroyWnd(wnd->handle);
    SetGlobalNil(luaName);
    return true;
}

// Destroys at most one window per call, the one FindChild returns for the id.
void StageWindowUi::DestroyWndById(int id) {
    CWndManagerEx* manager = GetLuaWindowManager();
    if (!manager) return;
    if (CWndBase* wnd = manager->FindChild(0, id)) manager->DestroyWnd(wnd->handle);
}

void StageWindowUi::CallWndFunction(const char* function) {
    if (function && *function) GetLua().CallFunction(function);
}

void StageWindowUi::ShowDeadOptionWindow(bool flag) {
    DebugPrint("stage dead options %d\n", flag ? 1 : 0);
    GetLua().CallWithInt("ShowDeadOptionWindow", flag ? 1 : 0);
}

// The stopped line appears only while the gathering window exists, so calling this when nothing is
// being gathered prints nothing. HideMakeWnd has no such check and adds no line.
void StageWindowUi::HideGatherWnd() {
    constexpr int kGatherStoppedText = 346;
    auto* own = dynamic_cast<CCharObject*>(GetMainPlayer());
    if (!own || !WindowOfGlobal("WND_GATHERING")) return;
    ShowSystemTextById(kGatherStoppedText);
    GetLua().CallFunction("HideGatherWnd");
    own->FadeHeadText();
}

void StageWindowUi::OpenNpcSaleWnd(int shopId) { OpenNpcShopWindow(shopId); }
void StageWindowUi::OpenWordBuyConfirm(uint32_t window) { GameWordBuy(LuaNum{window}); }

void StageWindowUi::RefreshNpcSaleWnd(int) {
    if (CWndBase* shop = WindowOfGlobal("WND_NPCSALE")) UpdateNpcShopTotals(shop->handle, false);
}

void StageWindowUi::UpdateMakeWndMaterials() {
    if (CWndBase* make = WindowOfGlobal("WND_MAKE")) make_window::UpdateMakeMaterials(make->handle, true);
}

void StageWindowUi::HideMakeWnd() {
    auto* own = dynamic_cast<CCharObject*>(GetMainPlayer());
    if (!own) return;
    GetLua().CallFunction("HideMakeWnd");
    own->FadeHeadText();
}
// As with the two methods below, `::` selects the free function; a plain call would resolve to the
// method. The second argument is ignored.
void StageWindowUi::CreateEquipPetAllCheck(int slot, int) { ::CreateEquipPetAllCheck(slot); }
void StageWindowUi::CreateEquipPetAttribCheck() { ::CreateEquipPetAttribCheck(); }
void StageWindowUi::CreateEquipPetValueCheck(int slot) { ::CreateEquipPetValueCheck(slot); }

bool StageWindowUi::CreateWndWithHandler(int defId) {
    CWndManagerEx* manager = GetLuaWindowManager();
    if (!manager || !manager->Definitions().count(defId)) return false;
    return manager->CreateWnd(defId, 0, 0, &wndHandler_) != nullptr;
}

// Pages run from 0 to kBagPages - 1, and a value outside leaves the current page unchanged. The
// page is stored before UpdateItemUI, because the slot lookups below read bagPage.
void StageWindowUi::SetPackagePage(LuaInt page) {
    if (page < 0 || page >= ItemSlot::kBagPages) return;
    bagPage = page;
    UpdateItemUI();
}

// The same control stands for different slots depending on the open page, so the result holds only
// for the current bagPage and mallPage. Look it up again after a page change.
int StageWindowUi::GetItemSlot(LuaInt ctrlId) { return CtrlIdToSlotIndex(ctrlId, SlotPages{bagPage, mallPage}); }

int StageWindowUi::SlotKindOfControl(int controlId) { return GetSlotKindByCtrlId(controlId); }
int StageWindowUi::SlotIndexOfControl(int controlId) {
    return CtrlIdToSlotIndex(controlId, SlotPages{bagPage, mallPage});
}

int StageWindowUi::GetBagSize() { return CurrentStageProc ? CurrentStageProc->GetBagSize() : 0; }

// Ready when no sort is running, or when a running one started at least 60 seconds ago. With a
// start at 100000 ms, a call at 159999 still waits and one at 160000 is ready. The running flag is
// not cleared here; ResetAutoSort does that.
bool StageWindowUi::IsAutoSortReady() {
    constexpr uint32_t kAutoSortWaitMs = 60000;
    if (!CurrentStageProc || !CurrentStageProc->autoSortRunning) return true;
    return ClockTickCount() - autoSortStartMs >= kAutoSortWaitMs;
}

void StageWindowUi::ResetAutoSort() {
    if (CurrentStageProc) {
        CurrentStageProc->autoSortRequested = false;
        CurrentStageProc->autoSortRunning = false;
    }
    autoSortStartMs = 0;
    // The button script runs after the flags and the start time are cleared, so if it asks
    // IsAutoSortReady it gets the new state.
    CallWndFunction("UpdateAutoSortItemButton");
}

void StageWindowUi::StartAutoSort() {
    if (!CurrentStageProc) return;
    CurrentStageProc->autoSortRunning = true;
    // The start time has to be set together with the flag: IsAutoSortReady would otherwise measure
    // from an old start, or from 0, and report ready too early.
    autoSortStartMs = ClockTickCount();
}

// Created on first call and kept until the program ends, so one object serves all stage procs in
// turn and pointers to it can be registered once.
StageWindowUi& GetStageWindowUi() {
    static StageWindowUi ui;
    return ui;
}

// The same object is handed over in two roles, as the stage's user interface and as the window
// logic. Both sides therefore share one set of pages, records and chat state.
void RegisterUiLogicLinks() {
    RegisterStageUi(&GetStageWindowUi());
    SetUiWindowLogic(&GetStageWindowUi());
}

void StageWindowUi::ShowEquippedCrownName(int crownId) {
    if (CurrentStageProc) crown_windows::ShowEquippedCrownName(*CurrentStageProc, crownId);
}

void StageWindowUi::UpdateCrownPrestigePanel() {
    if (CurrentStageProc) crown_windows::UpdateCrownPrestigePanel(*CurrentStageProc);
}

void StageWindowUi::UpdatePrestigeList() {
    if (CurrentStageProc) crown_windows::UpdatePrestigeList(*CurrentStageProc);
}

void StageWindowUi::ShowGuildEmblem(uint32_t window) {
    // The guild-versus-guild window's emblem control.
    constexpr int kGvGEmblem = 25171;
    if (CurrentStageProc) guild_window::ShowGuildLogo(*CurrentStageProc, window, kGvGEmblem);
}

// `ownedOnly` comes from a script as a number; any nonzero value limits the list. The panel is
// refreshed after the list.
void StageWindowUi::UpdateCrownWnd(LuaInt ownedOnly) {
    if (!CurrentStageProc) return;
    crown_windows::UpdateCrownList(*CurrentStageProc, ownedOnly != 0);
    crown_windows::UpdateCrownPrestigePanel(*CurrentStageProc);
}

void StageWindowUi::UpdatePrestigeWnd() {
    if (!CurrentStageProc) return;
    crown_windows::UpdateCrownPrestigePanel(*CurrentStageProc);
    crown_windows::UpdatePrestigeList(*CurrentStageProc);
}

// Needs the own character as well as the proc, so a click before the character enters the world is
// ignored.
void StageWindowUi::ClickCrown(LuaInt row) {
    if (CurrentStageProc && GetMainPlayer()) crown_windows::ClickCrown(*CurrentStageProc, row);
}

// This tree and the group tree come from the same builder; only the last argument differs, false
// here and true for groups. A change in BuildFriendTree affects both.
void StageWindowUi::BuildFriendStatusTree() {
    if (CWndManagerEx* manager = GetLuaWindowManager(); manager && CurrentStageProc)
        friend_windows::BuildFriendTree(*CurrentStageProc, *manager, false);
}

void StageWindowUi::BuildFriendGroupTree() {
    if (CWndManagerEx* manager = GetLuaWindowManager(); manager && CurrentStageProc)
        friend_windows::BuildFriendTree(*CurrentStageProc, *manager, true);
}

void StageWindowUi::GameMenu() { FillGameMenu(); }

void StageWindowUi::RefreshNameLists(unsigned friendWnd) {
    if (CWndManagerEx* manager = GetLuaWindowManager(); manager && CurrentStageProc)
        friend_windows::RefreshNameLists(*CurrentStageProc, *manager, friendWnd);
}

void StageWindowUi::UpdateGuildWnd() {
    if (CurrentStageProc) guild_window::UpdateGuildWnd(*CurrentStageProc);
}

void StageWindowUi::UpdateGuildContribList() {
    if (CurrentStageProc) guild_window::UpdateGuildContribList(*CurrentStageProc);
}
