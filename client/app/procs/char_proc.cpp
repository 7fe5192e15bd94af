// The character proc: slots, selection, entering the game and deletions.
#include "client/app/procs/char_proc.h"

#include <cstring>
#include <utility>

#include "client/app/gameWnd.h"
#include "client/app/procs/char_dress.h"
#include "client/app/procs/login_proc.h"
#include "client/app/procs/pad_control.h"
#include "client/app/settings/shell_settings.h"
#include "client/app/shell_links.h"
#include "client/data/strings/language.h"
#include "client/data/tables/stage_tables.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/objects/room.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/charset/charset.h"
#include "engine/core/clock.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_draw.h"
#include "platform/net/net.h"

namespace {

// Parent of the windows this proc creates. FindProcWnd looks controls up under it, and destroying
// it in Exit comes before the sweep of the remaining windows.
constexpr int kCharRoot = 2707;
constexpr int kFigureObject = 999;
constexpr int kMarkerObject = 64182;
constexpr int kFigureLayer = 3999;
constexpr uint32_t kHiddenFigureFlag = 0x4000000;
// Sent as the user value of a message box, so that OnMsgBox returns the focus to the selected
// slot's frame once the box is answered. It equals the id of the first frame, but there it serves
// as a tag.
constexpr int kBoxFocusSlot = 2534;
// Controls locked while a request to the server is unanswered. The slot frames 2534 to 2536 are
// not in the list, so the selection can still move during the wait.
constexpr int kSlotControls[] = {2708, 2709, 2710, 2711, 2712, 2501, 2502, 2503};

// The design area of 800 x 600 centred on the screen.
int AreaX(int a) { return (g_render.screenWidth - 800) / 2 + a; }
int AreaY(int b) { return (g_render.screenHeight - 600) / 2 + b; }

// The order of the tests matters: a slot beyond the usable count shows 2699 whatever its record
// holds, and the special flag wins over the job. Job 3 gives 2703; a job above 5 falls back to
// 2700.
int SlotPicture(const CharSlotRecord& r, int slot, int usable) {
    if (slot >= usable) return 2699;
    if (r.flags & kCharSlotFlagSpecial) return 2705;
    return 2700 + (r.job > 5 ? 0 : r.job);
}

// Window 2950: the server's name, or its channel's text when the server has channels.
std::string ServerNameText() {
    const LoginState& state = GetLoginState();
    // A row without a server gives null, and the window then gets an empty text.
    const ServerInfo* server = LoginServerAt(state.connectedRow);
    if (!server) return {};
    // The channel picks the text and the server's name is filled into it: channel 2 uses text 363.
    if (server->subset > 0) return LoginTextFormatted(361 + state.channel, server->name);
    return server->name;
}

}  // namespace

// The special flag hides the stored level. With the prestige flag, counting restarts above 400:
// level 401 reads "PLV 1", while level 400 still reads "LV 400".
std::string SlotLevelText(const CharSlotRecord& r) {
    if (r.flags & kCharSlotFlagSpecial) return "LV 1";
    if ((r.flags & kCharSlotFlagPrestige) && r.level > 400)
        return FormatCheckedString("PLV %d", static_cast<int>(r.level - 400));
    return FormatCheckedString("LV %d", static_cast<int>(r.level));
}

std::string SlotMapName(const CharSlotRecord& r) {
    // The low 16 bits of the map id are the key into the stage table; the upper bits are dropped
    // before the lookup.
    const StageDefine* stage = datas::GetStageData(static_cast<int>(r.mapId & 0xFFFF));
    if (!stage || !stage->name) return "";
    std::string name = stage->name;
    const int language = GetLanguageIndex();
    // A name of 15 bytes or less stays as it is. For a longer one the zeroed buffer has one byte
    // more than the 16 asked for, which leaves room for the terminator.
    if ((language == 4 || language == 5) && name.size() > 15) {
        char cut[17] = {};
        CopyCharsN(cut, name.c_str(), 16);
        name = cut;
    }
    return name;
}

// Looks at just the last two characters and needs at least one before them: "Bob#3" is true, but
// "#3", "Bob#0" and "Bob#12" are false. Null counts as an empty name.
bool NameNeedsRenaming(const char* name) {
    const size_t n = name ? std::strlen(name) : 0;
    return n > 2 && name[n - 2] == '#' && name[n - 1] >= '1' && name[n - 1] <= '9';
}

// Expects a starting slot from 0 to 2. Going left from slot 0 tries (0 + 2) % 3 = 2 and, if that
// is empty, (2 + 2) % 3 = 1. The second candidate is returned unchecked; SelectSlot ignores it
// when its name is empty.
int NextSlotByPad(const bool (&has)[3], int from, int value) {
    const int step = value == 1 ? 2 : 1;  // left is two steps right over three slots
    int next = (from + step) % 3;
    if (!has[next]) next = (next + step) % 3;
    return next;
}

// Binds the server's answers to their handlers by message number. OnReceive passes the raw bytes
// to this table, so a handler for a new answer has to be bound here as well as declared.
CCharProc::CCharProc(CProcManager* manager)
    : CBaseProc(manager), CGameTimer(64), messages_(CharProcMessageTable()) {
    messages_.Set(1, &CCharProc::OnCreateResult);
    messages_.Set(5, &CCharProc::OnSetSecondPasswordResult);
    messages_.Set(7, &CCharProc::OnChangeSecondPasswordResult);
    messages_.Set(8, &CCharProc::OnRemoveSecondPasswordResult);
    messages_.Set(10, &CCharProc::OnRenameResult);
    messages_.Set(11, &CCharProc::OnSecondNameResult);
    messages_.Set(2, &CCharProc::OnDeleteScheduled);
    messages_.Set(3, &CCharProc::OnDeleteCancelled);
    messages_.Set(4, &CCharProc::OnEnterGameResult);
    messages_.Set(13, &CCharProc::OnNumberText);
    messages_.Set(9, &CCharProc::OnPictureNotice);
}

// Covers a proc destroyed without an explicit Exit. Running Exit a second time is expected: it
// zeroes the handles and the connection it has released. Inside a destructor the call resolves to
// this class's own Exit, even for a derived object.
CCharProc::~CCharProc() { Exit(); }

// The range test lets callers pass selectedSlot directly, since -1 (nothing selected) simply gives
// false.
bool CCharProc::HasCharacter(int slot) const {
    return slot >= 0 && slot < 3 && GetLoginState().accountBlock.slots[slot].characterId != 0;
}

// Tests the flag alone and not whether the slot holds a character, so callers that need both ask
// HasCharacter as well.
bool CCharProc::DeletionPending(int slot) const {
    return slot >= 0 && slot < 3 && (GetLoginState().accountBlock.slots[slot].flags & kCharSlotFlagDeletePending);
}

bool CCharProc::Init() {
    LoginState& state = GetLoginState();
    // 1. Events, and the connection from the login proc (before the next poll).
    if (wndManager_) wndManager_->queuedEventCount = 0;
    if (state.connection > 0) NetSetHandler(state.connection, this);
    // The picture client, connecting at once to the chosen server's picture endpoint.
    fileProc = std::make_unique<CFileProc>(state.pictureEndpoint.address, state.pictureEndpoint.port, false);
    // The picture client keeps a pointer to this proc for its picture callbacks, so it must not
    // outlive the proc; Exit releases it.
    fileProc->imageNotify = this;
    // 2. The stage of the figures, the backdrop.
    stage = std::make_unique<CStage>();
    stage->CreateEmpty(g_render.screenWidth, g_render.screenHeight);
    RoomManager().Resize(g_render.screenWidth, g_render.screenHeight, 18, 16, 72, 64);
    if (spriteManager_) {
        backdrop.Create(spriteManager_);
        backdrop.SlideIn(spriteManager_);
        spriteManager_->spaceValue = 0;
    }
    // 3, 4. Root window, the server name window and the panels.
    if (wndManager_)
        if (CWndBase* root = wndManager_->CreateWnd(kCharRoot, 0, 0, this)) rootWindow = root->handle;
    if (wndManager_ && rootWindow) {
        if (CWndBase* name = wndManager_->CreateWnd(2950, rootWindow, 0, this)) {
            name->MoveTo(AreaX(656), AreaY(400));
            name->SetPlane(1);
            if (auto* text = dynamic_cast<CWndStatic*>(name)) text->SetText(ServerNameText().c_str());
        }
    }
    MoveProcWnd(wndManager_, rootWindow, 2565, AreaX(652), AreaY(423));
    // 4. The creation windows: centred across, and 66 and 50 pixels below the middle of the screen.
    for (const auto& [id, below] : {std::pair{2566, 66}, std::pair{2548, 50}}) {
        if (CWndBase* w = FindProcWnd(wndManager_, rootWindow, id)) {
            w->MoveTo((g_render.screenWidth - w->Width()) / 2, (g_render.screenHeight - w->Height()) / 2 + below);
            w->SetPlane(1);
        }
    }
    // 5. Second-password buttons.
    ShowProcWnd(wndManager_, rootWindow, 2501, !state.secondPassword);
    ShowProcWnd(wndManager_, rootWindow, 2502, state.secondPassword);
    // 6, 7. Slots.
    for (int i = 0; i < 3; ++i) {
        // The slots stand 209 pixels apart, so the frames start at x = 25, 234 and 443 of the
        // design area.
        MoveProcWnd(wndManager_, rootWindow, 2713 + i, AreaX(25 + 209 * i), AreaY(140));
        // Set here for empty slots too, because ShowSlot returns before its own picture step when
        // the slot has no name.
        slots[i].picture = SlotPicture(state.accountBlock.slots[i], i, state.usableSlots);
        if (CWndBase* frame = FindProcWnd(wndManager_, rootWindow, 2713 + i)) frame->SetIcon(slots[i].picture, nullptr);
        if (i < state.usableSlots) MoveProcWnd(wndManager_, rootWindow, 2545 + i, AreaX(105 + 209 * i), AreaY(245));
    }
    for (int i = 0; i < 3; ++i) {
        ShowSlot(i);
        ShowDeletionState(i);
    }
    // The loop above left the shared delete and cancel buttons in the state of slot 2. Selecting
    // the first slot with a character runs ShowDeletionState again for that slot and sets them to
    // match it.
    selectedSlot = -1;
    for (int i = 0; i < 3; ++i)
        if (HasCharacter(i)) {
            SelectSlot(i, true);
            break;
        }
    // 8.
    ShowAnnouncement();
    // 9, 10.
    if (!state.secondPassword) ShowLoginBox(wndManager_, LoginText(357), kBoxFocusSlot, this);
    // A map the game world could not enter: its data error, once.
    if (!state.worldError.empty()) {
        ShowLoginBox(wndManager_, state.worldError, kBoxFocusSlot, this);
        state.worldError.clear();
    }
    if (CGameWnd* game = GetGameWnd()) {
        game->savedServerIndex_ = state.serverRow;
        game->SaveSettings();
    }
    GetLua().CallFunction("HidePetWnd");
    // The automatic login's slot (debug only, once per run).
    if (state.autoSlot >= 0 && state.autoSlot < 3) {
        const int slot = state.autoSlot;
        state.autoSlot = -1;
        if (HasCharacter(slot)) {
            SelectSlot(slot, true);
            // Goes through the same gates as the enter button, so a required rename or a second
            // password still stops the automatic login here.
            TryEnterGame();
        }
    }
    return true;
}

// Releases what Init built, users before what they use: windows and sprites first, then the
// connection, the picture client and the stage that hosts the figures.
void CCharProc::Exit() {
    if (wndManager_) {
        if (rootWindow) wndManager_->DestroyWnd(rootWindow);
        wndManager_->DestroyAllWindows();
    }
    rootWindow = 0;
    if (spriteManager_) spriteManager_->DeleteAll();
    // DeleteAll has removed the objects behind these handles. Zeroing them keeps a later ShowSlot
    // or ShowDeletionState from working on a stale handle.
    for (SlotView& v : slots) v.figure = v.marker = 0;
    for (ObjectHandle& h : creationFigures) h = 0;
    creationSlot = -1;
    LoginState& state = GetLoginState();
    if (state.connection > 0) {
        // The handler is detached before the close, so that the close cannot report back into a
        // proc that is being taken down.
        NetSetHandler(state.connection, nullptr);
        NetClose(state.connection);
    }
    state.connection = 0;
    fileProc.reset();
    stage.reset();
    Clear();
}

// One frame: timers and network come first, then input, then sprites. A selection made by input
// therefore changes the figures' flags before they are updated and drawn.
bool CCharProc::Process() {
    Tick();
    if (fileProc) fileProc->Process();
    else NetPollAll();
    if (CPadControl* pad = GetPadControl()) pad->Update(0);
    if (wndManager_) wndManager_->ProcessInput();
    if (spriteManager_) {
        spriteManager_->UpdateAll();
        backdrop.Update(spriteManager_);
    }
    return true;
}

// Painted from back to front: figures, then the fixed picture, then the windows on top of both. A
// picture that does not load is skipped.
bool CCharProc::Draw() {
    if (spriteManager_) spriteManager_->DrawAll();
    if (ShapeHandle* shape = LoadLocalShape("log\\w038_13")) DrawShapeAlpha(30, 0, shape, 2);
    if (wndManager_) wndManager_->DrawAll();
    return true;
}

// The answered flag swallows one report. It is set after a box is shown, so an error followed by a
// disconnect gives one box, and by command 2712 before it closes the connection itself, so leaving
// on purpose gives none. The text id doubles as the box's user value, by which OnMsgBox knows to
// go back to the login.
void CCharProc::ConnectionLost(bool error) {
    if (answered) {
        answered = false;
        return;
    }
    const int text = error ? kTextConnectionError : kTextConnectionClosed;
    ShowLoginBox(wndManager_, LoginText(text), text, this);
    answered = true;
}

void CCharProc::OnDisconnected(int) { ConnectionLost(false); }
void CCharProc::OnError(int) { ConnectionLost(true); }

void CCharProc::OnReceive(int, const uint8_t* bytes, int length) { messages_.Dispatch(this, bytes, length); }

// The user value tells which box was answered; the result is not looked at. After a lost
// connection the login proc is requested through pendingKind_, and nothing is torn down at this
// point.
void CCharProc::OnMsgBox(int, WndHandle, int32_t userValue) {
    if (userValue == kTextConnectionClosed || userValue == kTextConnectionError) {
        if (procManager_) procManager_->pendingKind_ = kProcLogin;
    } else if (userValue == kBoxFocusSlot && wndManager_ && selectedSlot >= 0) {
        if (CWndBase* frame = FindProcWnd(wndManager_, rootWindow, 2534 + selectedSlot))
            wndManager_->focusWnd = frame->handle;
    }
}

// Rebuilds one slot's view and windows from its record in the login state. The index is not
// checked, so callers must pass 0 to 2. It can be repeated for the same slot, as the old figure is
// replaced.
void CCharProc::ShowSlot(int i) {
    LoginState& state = GetLoginState();
    CharSlotRecord& r = state.accountBlock.slots[i];
    SlotView& v = slots[i];
    // Both rename buttons go off before the test for an empty slot, so the early return below
    // leaves them hidden.
    for (int id : {2783 + i, 2786 + i}) {
        EnableProcWnd(wndManager_, rootWindow, id, false);
        ShowProcWnd(wndManager_, rootWindow, id, false);
    }
    v.renameEnabled = v.secondNameEnabled = false;
    if (r.name[0] == 0) {
        v.frameEnabled = false;
        EnableProcWnd(wndManager_, rootWindow, 2534 + i, false);
        return;
    }
    v.frameEnabled = true;
    EnableProcWnd(wndManager_, rootWindow, 2534 + i, true);
    v.picture = SlotPicture(r, i, state.usableSlots);
    if (CWndBase* frame = FindProcWnd(wndManager_, rootWindow, 2713 + i)) frame->SetIcon(v.picture, nullptr);
    // These values are written into the login state itself and not just into the view. It has to
    // happen before the status texts are formatted further down.
    if (i < state.usableSlots && (r.flags & kCharSlotFlagSpecial)) {
        r.status1 = r.status2 = 205;
        state.slotInfo[i].status1Max = state.slotInfo[i].status2Max = 154;
    }
    // The figure.
    if (spriteManager_) {
        // Without this a second call for the slot would leave two figures standing on top of each
        // other.
        if (v.figure) spriteManager_->DeleteObject(v.figure);
        v.figure = 0;
        // Positions are passed shifted left by 16 bits, with whole pixels in the upper part. On an
        // 800 x 600 screen slot 1 stands at x = 116 + 209 = 325, passed as 21299200. The direction
        // below is shifted the same way.
        if (CSprite* figure = spriteManager_->CreateObject(kFigureObject, 0, AreaX(116 + 209 * i) << 16,
                                                           AreaY(66) << 16, 0, 0)) {
            figure->drawLayer = kFigureLayer;
            if (auto* c = dynamic_cast<CCharObject*>(figure))
                c->SetLookBytes({r.gender, r.hairStyle, r.bodyForm, r.face, r.hairColour});
            ApplyFigureDress(figure, DressFigure(r));
            figure->SetDirection(160 << 16);
            v.figure = figure->handle;
        }
    }
    ShowProcWnd(wndManager_, rootWindow, 2728 + i, true);
    ShowSlotLogo(i, static_cast<int>(r.logo));
    v.levelText = SlotLevelText(r);
    // Job 2 reads text 1032. The special flag uses 1035, the same text as job 5.
    v.jobText = LoginText((r.flags & kCharSlotFlagSpecial) ? 1035 : 1030 + r.job);
    v.mapName = SlotMapName(r);
    const CharSlotInfo& info = state.slotInfo[i];
    v.captionText = r.caption;
    v.classTitle = info.classTitle;
    v.status1Text = FormatCheckedString("%d / %d", static_cast<int>(r.status1), static_cast<int>(info.status1Max));
    v.status2Text = FormatCheckedString("%d / %d", static_cast<int>(r.status2), static_cast<int>(info.status2Max));
    // The birthday is held as the rows of the creation's month and day lists.
    v.starSignText = LoginText(StarSignText(info.birthMonth + 1, info.birthDay + 1));
    // Blood types 0 to 3 map to texts 400 to 403; a larger value falls back to 400.
    v.bloodText = LoginText(400 + (info.bloodType > 3 ? 0 : info.bloodType));
    // Each id is that of slot 0, followed by those of slots 1 and 2, so the level text of slot 2
    // goes to window 2721. The pointers refer to the view's strings, which must be filled in
    // before the loop below reads them.
    const std::pair<int, const std::string*> texts[] = {
        {2719, &v.levelText},   {2722, &v.jobText},     {2725, &v.mapName},     {2763, &v.captionText},
        {2766, &v.classTitle},  {2769, &v.status1Text}, {2772, &v.status2Text}, {2775, &v.starSignText},
        {2778, &v.bloodText}};
    SetProcText(wndManager_, rootWindow, 2716 + i, r.name);
    for (const auto& [id, text] : texts) SetProcText(wndManager_, rootWindow, id + i, *text);
    // The first name can be changed either because of its "#" ending or because the record allows
    // it; the second name depends on the ending alone. While one of the two is true, TryEnterGame
    // refuses to enter.
    v.renameEnabled = NameNeedsRenaming(r.name) || r.mayRename != 0;
    v.secondNameEnabled = NameNeedsRenaming(state.secondNames[i]);
    EnableProcWnd(wndManager_, rootWindow, 2783 + i, v.renameEnabled);
    ShowProcWnd(wndManager_, rootWindow, 2783 + i, v.renameEnabled);
    EnableProcWnd(wndManager_, rootWindow, 2786 + i, v.secondNameEnabled);
    ShowProcWnd(wndManager_, rootWindow, 2786 + i, v.secondNameEnabled);
}

// A slot of -1 moves the focus to the enter button and leaves the selection alone. An empty slot
// is ignored. Choosing the selected slot again just restores the focus, unless force asks for its
// state to be applied anew.
void CCharProc::SelectSlot(int slot, bool force) {
    if (slot == -1) {
        if (CWndBase* enter = FindProcWnd(wndManager_, rootWindow, 2708)) wndManager_->focusWnd = enter->handle;
        return;
    }
    if (slot < 0 || slot > 2 || GetLoginState().accountBlock.slots[slot].name[0] == 0) return;
    if (CWndBase* frame = FindProcWnd(wndManager_, rootWindow, 2534 + slot)) wndManager_->focusWnd = frame->handle;
    if (!force && slot == selectedSlot) return;
    selectedSlot = slot;
    // Comes before the flags are changed, because it may create the slot's marker, which the loop
    // below must then treat like the figure.
    ShowDeletionState(slot);
    for (int i = 0; i < 3; ++i) {
        if (!spriteManager_ || (i != slot && !HasCharacter(i))) continue;
        // The two arguments swap places between the selected slot and the others, so its figure
        // and marker end up in the opposite state. A handle without an object gives null and is
        // skipped.
        for (ObjectHandle h : {slots[i].figure, slots[i].marker})
            if (CSprite* s = spriteManager_->GetObject(h))
                s->ModifyFlags(i == slot ? 0 : kHiddenFigureFlag, i == slot ? kHiddenFigureFlag : 0);
    }
    for (int i = 0; i < 3; ++i) {
        // Both controls are enabled for the selected slot alone. Windows 2734 to 2736, whose
        // command opens the picture chooser, are hidden for all three slots.
        EnableProcWnd(wndManager_, rootWindow, 2731 + i, i == slot);
        EnableProcWnd(wndManager_, rootWindow, 2734 + i, i == slot);
        ShowProcWnd(wndManager_, rootWindow, 2734 + i, false);
    }
}

// The gates run in order: a required rename stops everything, then an account with a second
// password gets window 2515. An empty slot, or one awaiting deletion, skips the password window
// and is turned away by EnterGame.
void CCharProc::TryEnterGame() {
    const int slot = selectedSlot;
    if (slot < 0) return;
    if (slots[slot].renameEnabled || slots[slot].secondNameEnabled) {
        ShowLoginBox(wndManager_, LoginText(2115), 0, nullptr);
        return;
    }
    if (GetLoginState().secondPassword && HasCharacter(slot) && !DeletionPending(slot)) {
        // Records what the password was asked for: 1 for entering the game, 2 for deleting, as set
        // by command 2526.
        pendingAction = 1;
        OpenOptionWindow(2515);
        return;
    }
    EnterGame();
}

// Locks the controls so that a second request cannot be started from them before the answer.
// OnEnterGameResult unlocks them on a refusal; after a success they stay locked, since the proc is
// about to change.
void CCharProc::EnterGame() {
    const int slot = selectedSlot;
    if (!HasCharacter(slot) || DeletionPending(slot)) return;
    LoginState& state = GetLoginState();
    EnableSlotControls(false);
    // The answer is matched to this stored slot and not to selectedSlot, which may have changed in
    // the meantime.
    state.enteredSlot = slot;
    SendEnterGame(state.connection, static_cast<uint8_t>(slot), static_cast<uint8_t>(state.channel),
                  hasEnteredSecondPassword ? enteredSecondPassword.c_str() : nullptr);
    UpdateLoginWindowTitle(slot);
}

void CCharProc::OnEnterGameResult(const LoginServerMessage& message) {
    const auto& r = std::get<EnterResultMessage>(message);
    LoginState& state = GetLoginState();
    const int slot = state.enteredSlot;
    // A refusal keeps the player on this screen. LoginErrorText may supply a special wording;
    // otherwise the code itself serves as the text id.
    if (r.code != 0) {
        std::string text;
        if (!LoginErrorText(r.code, r.marker, r.paramText, nullptr, &text)) text = LoginText(r.code);
        ShowLoginBox(wndManager_, text, 0, nullptr);
        EnableSlotControls(true);
        return;
    }
    if (slot < 0 || slot > 2) return;
    CharSlotRecord& record = state.accountBlock.slots[slot];
    record.enterValue = r.enterValue;
    GameServerEndpoint& endpoint = GetGameServerEndpoint();
    CopyCharsN(endpoint.address, r.address, 15);
    endpoint.port = r.port;
    state.entryValue[slot] = static_cast<int>(r.gameValue);
    state.entryByte[slot] = r.gameByte;
    // Only requests the game's proc. The endpoint and the entry values stored above are in place
    // before the request is made.
    if (procManager_) procManager_->pendingKind_ = kProcStage;
    // No further message of this connection reaches the proc; Exit closes it.
    if (state.connection > 0) NetSetHandler(state.connection, nullptr);
    entered = true;
    ShellRobotDataSetOwner(state.serverId, state.account, record.name, record.characterId);
    GetLua().SetGlobalInt("AUTOSUPPLY_ENABLE", 1);
    GetLua().SetGlobalInt("ENABLE_SUPPLYPROCESS", 0);
}

// Allows a deletion once 43200 seconds, or 12 hours, have passed since the character's creation,
// by the local clock. The creation time is widened to 64 bits before the addition, so the sum
// cannot wrap. Nothing is sent from here; this merely opens the confirmation box.
void CCharProc::TryDeleteChar() {
    const int slot = selectedSlot;
    if (!HasCharacter(slot) || DeletionPending(slot)) return;
    const int64_t allowed = static_cast<int64_t>(GetLoginState().accountBlock.slots[slot].createTime) + kDeleteWaitSeconds;
    const int64_t now = ClockWallSeconds();
    if (now < allowed) {
        // Split into hours, minutes and seconds: 3725 seconds left read as 1, 2 and 5.
        const int64_t left = allowed - now;
        ShowLoginBox(wndManager_,
                     LoginTextFormatted(3904, static_cast<int>(left / 3600), static_cast<int>(left / 60 % 60),
                                        static_cast<int>(left % 60)),
                     0, nullptr);
        return;
    }
    deleteConfirmOpen = true;
    deleteConfirmText = LoginTextFormatted(3906, 12);
    // Under the root window, where the answer's handler finds it again to close it.
    if (wndManager_ && rootWindow && !FindProcWnd(wndManager_, rootWindow, 2524)) {
        if (CWndBase* box = wndManager_->CreateWnd(2524, rootWindow, 0, this)) {
            box->MoveTo((g_render.screenWidth - box->Width()) / 2, (g_render.screenHeight - box->Height()) / 2);
            SetProcText(wndManager_, rootWindow, 2525, deleteConfirmText);
        }
    }
}

// Sends the request after the confirmation, with the second password if one has been entered and
// null otherwise. The controls stay locked until OnDeleteScheduled.
void CCharProc::DeleteChar() {
    const int slot = selectedSlot;
    if (!HasCharacter(slot)) return;
    EnableSlotControls(false);
    SendDeleteCharacter(GetLoginState().connection, static_cast<uint8_t>(slot),
                        hasEnteredSecondPassword ? enteredSecondPassword.c_str() : nullptr);
}

// Has no confirmation and sends no password. The controls stay locked until OnDeleteCancelled.
void CCharProc::CancelDelete() {
    if (!DeletionPending(selectedSlot)) return;
    EnableSlotControls(false);
    SendCancelDelete(GetLoginState().connection, static_cast<uint8_t>(selectedSlot));
}

void CCharProc::OnDeleteScheduled(const LoginServerMessage& message) {
    const auto& r = std::get<DeleteResultMessage>(message);
    // Must come before ShowDeletionState: it enables both 2710 and 2711, and the later call then
    // switches off the one that does not apply.
    EnableSlotControls(true);
    if (r.code != 0) {
        ShowLoginBox(wndManager_, LoginText(r.code), 0, nullptr);
        return;
    }
    LoginState& state = GetLoginState();
    for (int i = 0; i < 3; ++i) {
        CharSlotRecord& record = state.accountBlock.slots[i];
        // The answer names a character and not a slot. The test for 0 keeps an empty slot from
        // matching an answer whose id is 0.
        if (record.characterId == 0 || record.characterId != r.characterId) continue;
        record.flags |= kCharSlotFlagDeletePending;
        // 43259 seconds are 12 hours and 59 seconds. As the text shows just hours and minutes, it
        // reads 12 and 0 for the first minute and does not drop to 11 and 59 at the first tick.
        record.deleteSeconds = kDeleteCountdownSeconds;
        ShowDeletionState(i);
        break;
    }
}

void CCharProc::OnDeleteCancelled(const LoginServerMessage& message) {
    const auto& r = std::get<DeleteResultMessage>(message);
    EnableSlotControls(true);
    // A refused cancellation shows no box; the flag and the countdown carry on unchanged.
    if (r.code != 0) return;
    LoginState& state = GetLoginState();
    for (int i = 0; i < 3; ++i) {
        CharSlotRecord& record = state.accountBlock.slots[i];
        if (record.characterId == 0 || record.characterId != r.characterId) continue;
        record.flags &= ~static_cast<uint32_t>(kCharSlotFlagDeletePending);
        ShowDeletionState(i);
        break;
    }
}

void CCharProc::OnNumberText(const LoginServerMessage& message) {
    const auto& r = std::get<NumberedTextMessage>(message);
    ShowLoginBox(wndManager_, LoginTextFormatted(r.textId, static_cast<int>(r.number)), 0, nullptr);
}

// Brings a slot's text, marker, frame style and countdown in line with its pending flag. It may be
// called repeatedly, as SelectSlot does, without adding a second timer or marker.
void CCharProc::ShowDeletionState(int i) {
    if (i < 0 || i > 2) return;
    CharSlotRecord& r = GetLoginState().accountBlock.slots[i];
    SlotView& v = slots[i];
    if (r.flags & kCharSlotFlagDeletePending) {
        v.deletionShown = true;
        ShowProcWnd(wndManager_, rootWindow, 2545 + i, true);
        v.deletionText = LoginTextFormatted(389, static_cast<int>(r.deleteSeconds / 3600),
                                            static_cast<int>(r.deleteSeconds / 60 % 60));
        SetProcText(wndManager_, rootWindow, 2748 + i, v.deletionText);
        // The test for a running timer keeps repeated calls from counting the same seconds twice.
        // The slot index travels as the timer's argument, where OnTimer picks it up.
        if (!IsTimerActive(v.countdownTimer) && r.deleteSeconds != 0)
            v.countdownTimer = AddTimer(60, kCharTimerDeleteCountdown, static_cast<GameTimerValue>(i));
        deleteEnabled = false;
        cancelEnabled = true;
        // Asks the manager and not just the handle, so a marker whose object is gone is created
        // again.
        if (spriteManager_ && !spriteManager_->GetObject(v.marker)) {
            if (CSprite* marker = spriteManager_->CreateObject(kMarkerObject, 0, AreaX(5 + 209 * i) << 16,
                                                               AreaY(257) << 16, 0, 0)) {
                marker->drawLayer = kFigureLayer;
                v.marker = marker->handle;
            }
        }
        if (CWndBase* frame = FindProcWnd(wndManager_, rootWindow, 2713 + i)) frame->ModifyStyle(0x200, 0);
    } else {
        v.deletionShown = false;
        ShowProcWnd(wndManager_, rootWindow, 2545 + i, false);
        deleteEnabled = true;
        cancelEnabled = false;
        if (spriteManager_ && v.marker) spriteManager_->DeleteObject(v.marker);
        v.marker = 0;
        if (CWndBase* frame = FindProcWnd(wndManager_, rootWindow, 2713 + i)) frame->ModifyStyle(0, 0x200);
        // Stops the countdown of a cancelled deletion. Clearing the id lets a later deletion start
        // a new one.
        RemoveTimer(v.countdownTimer);
        v.countdownTimer = 0;
    }
    // These two buttons are shared by the three slots, so the last call decides their state. Code
    // that refreshes several slots has to finish with the selected one.
    EnableProcWnd(wndManager_, rootWindow, 2710, deleteEnabled);
    EnableProcWnd(wndManager_, rootWindow, 2711, cancelEnabled);
}

// Counts one slot down by a second per tick and rewrites its text. Returning 1 keeps the countdown
// going, 0 ends it.
int CCharProc::OnTimer(GameTimerValue callback, GameTimerValue arg1, GameTimerValue, GameTimerValue, GameTimerValue) {
    if (callback != kCharTimerDeleteCountdown || arg1 > 2) return 0;
    const int i = static_cast<int>(arg1);
    CharSlotRecord& r = GetLoginState().accountBlock.slots[i];
    // The test before the decrement keeps the unsigned count from wrapping below zero.
    if (r.deleteSeconds > 0) --r.deleteSeconds;
    slots[i].deletionText =
        LoginTextFormatted(389, static_cast<int>(r.deleteSeconds / 3600), static_cast<int>(r.deleteSeconds / 60 % 60));
    SetProcText(wndManager_, rootWindow, 2748 + i, slots[i].deletionText);
    // Reaching zero ends just the countdown. The record and its pending flag stay as they are, so
    // the slot still counts as awaiting deletion.
    if (r.deleteSeconds == 0) {
        slots[i].countdownTimer = 0;
        return 0;
    }
    return 1;
}

void CCharProc::EnableSlotControls(bool on) {
    slotControlsEnabled = on;
    for (int id : kSlotControls) EnableProcWnd(wndManager_, rootWindow, id, on);
}

// Clicks on controls of this screen are handled directly; other commands go first to the options
// and, if not taken there, to the creation. Events that are neither commands nor pad input on a
// slot frame reach the options alone.
int CCharProc::OnNotify(CWndBase*, int event, int defId, uint32_t p1, uint32_t) {
    if (event == kWndOnCommand) {
        switch (defId) {
            case 2534: case 2535: case 2536: SelectSlot(defId - 2534, false); break;
            case 2708: TryEnterGame(); break;
            case 2710: TryDeleteChar(); break;
            case 2711: CancelDelete(); break;
            case 2712: {
                // Set before the close, so that ConnectionLost takes the resulting report as
                // expected and shows no box.
                answered = true;
                LoginState& state = GetLoginState();
                if (state.connection > 0) NetClose(state.connection);
                state.connection = 0;
                state.serverId = 0;
                state.connectedRow = -1;
                if (procManager_) procManager_->pendingKind_ = kProcLogin;
                break;
            }
            case 2526:
                deleteConfirmOpen = false;
                if (CWndBase* box = FindProcWnd(wndManager_, rootWindow, 2524)) wndManager_->DestroyWnd(box->handle);
                // The confirmation box is already closed here. With a second password the deletion
                // waits for window 2515; without one it is sent at once.
                if (GetLoginState().secondPassword) {
                    pendingAction = 2;
                    OpenOptionWindow(2515);
                } else {
                    DeleteChar();
                }
                break;
            case 2527:
                deleteConfirmOpen = false;
                if (CWndBase* box = FindProcWnd(wndManager_, rootWindow, 2524)) wndManager_->DestroyWnd(box->handle);
                break;
            case 2734: case 2735: case 2736: ChoosePicture(); break;
            default:
                if (!OptionCommand(event, defId)) CreationCommand(defId, p1);
                break;
        }
    } else if (event == kWndOnEnter && defId >= 2534 && defId <= 2536) {
        // On a slot frame the value 9 enters the game, while 1 and 2 move the selection left and
        // right past an empty slot.
        if (p1 == 9) {
            TryEnterGame();
        } else if ((p1 == 1 || p1 == 2) && selectedSlot >= 0) {
            const bool has[3] = {HasCharacter(0), HasCharacter(1), HasCharacter(2)};
            SelectSlot(NextSlotByPad(has, selectedSlot, static_cast<int>(p1)), false);
        }
    } else {
        OptionCommand(event, defId);
    }
    return 0;
}
