// The character proc's account and character options: the second password (set, change,
// remove, enter), new names and second names, logos, and the login server's announcement.
#include <cstring>
#include <string>

#include "client/app/procs/char_proc.h"
#include "client/app/shell_links.h"
#include "client/ui/wnd/wnd_static.h"
#include "engine/charset/charset.h"
#include "engine/config/profile_writer.h"
#include "engine/core/byte_reader.h"
#include "engine/core/clock.h"
#include "engine/core/file_api.h"
#include "engine/util/client_utils.h"
#include "gfx/render/render_state.h"

namespace {

// Shortest gap in milliseconds between two logo changes that ChooseLogo accepts.
constexpr int kLogoThrottleMs = 2000;
// The path is relative, and WriteAnnouncementNumber makes its two folders by their own literals,
// so moving the file means changing both places.
constexpr const char kAnnouncementFile[] = "save/data/announce.dat";

}  // namespace

// Counts bytes, not characters: 6 to 32 of them, ASCII letters and digits only. "abc12" fails on
// length and "abc 123" on the space.
bool IsValidSecondPassword(const std::string& text) {
    if (text.size() < 6 || text.size() > 32) return false;
    // Read as unsigned, so the bytes of accented or multi-byte text are 128 and up and fall
    // outside all three ranges.
    for (unsigned char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

// The twelve logos lie in rows of four, 54 pixels apart, with an inset of 5. Logo 6 is column 2,
// row 1, so it gives left + 113 and top + 59. For a logo outside 0 to 11 the outputs are left
// untouched.
bool LogoMarkerPosition(int logo, int left, int top, int* x, int* y) {
    if (logo < 0 || logo > 11) return false;
    *x = left + (logo % 4) * 54 + 5;
    *y = top + (logo / 4) * 54 + 5;
    return true;
}

// A missing file gives 0 just as a short one does, so callers can't tell either from a stored 0.
int ReadAnnouncementNumber() {
    const int handle = FileOpen(kAnnouncementFile, 0);
    if (handle < 0) return 0;
    uint8_t bytes[4] = {};
    const uint32_t n = FileRead(handle, bytes, 4);
    FileClose(handle);
    if (n != 4) return 0;  // a short file reads as 0
    // Has to read the four bytes in the order WriteAnnouncementNumber puts them down, lowest byte
    // first.
    ByteReader in(bytes, 4);
    return static_cast<int>(in.u32(0));
}

// The bytes are laid out by shifts, so the file is the same on every host: 0x01020304 is written
// as 04 03 02 01.
bool WriteAnnouncementNumber(int number) {
    // The parent folder comes before its child. Neither result is looked at; a folder that could
    // not be made shows only in the result of the write.
    FileMakeDir("save");
    FileMakeDir("save/data");
    const uint32_t v = static_cast<uint32_t>(number);
    const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    return WriteFileAtomic(kAnnouncementFile, std::string_view(bytes, 4));
}

// A window that is absent or is no CWndStatic reads as an empty string, so the checks on the
// callers' side treat it like a field left blank.
std::string CCharProc::FieldText(int defId) const {
    auto* field = dynamic_cast<CWndStatic*>(FindProcWnd(wndManager_, rootWindow, defId));
    return field ? std::string(field->GetText()) : std::string();
}

void CCharProc::OpenOptionWindow(int defId) {
    if (!wndManager_ || !rootWindow) return;
    // An older copy goes first. Otherwise two windows would share one id, lookups by id could find
    // the wrong one, and text typed earlier would still be there.
    if (CWndBase* old = FindProcWnd(wndManager_, rootWindow, defId)) wndManager_->DestroyWnd(old->handle);
    if (CWndBase* w = wndManager_->CreateWnd(defId, rootWindow, 0, this)) {
        w->MoveTo((g_render.screenWidth - w->Width()) / 2, (g_render.screenHeight - w->Height()) / 2);
        w->Show(true);
    }
}

// Does nothing when the window is not open, so callers close a window without asking first.
void CCharProc::CloseOptionWindow(int defId) {
    if (CWndBase* w = FindProcWnd(wndManager_, rootWindow, defId)) wndManager_->DestroyWnd(w->handle);
}

// Returns the text number of the first failed check, or 0. The order decides which message wins:
// "abc" repeated as "abd" gives 353 for its form, not 354 for the difference. The first field is
// tested only for being empty.
int CCharProc::CheckNewSecondPassword(const std::string& first, const std::string& newText, const std::string& repeat) {
    if (first.empty() || newText.empty() || repeat.empty()) return 358;
    if (!IsValidSecondPassword(newText)) return 353;
    if (newText != repeat) return 354;
    return 0;
}

// A new second password (set or changed): an empty field or a password of the wrong form keeps
// the window open; a repetition that differs closes it; otherwise the slot controls wait for the
// answer of the request `send` sends, and the window closes.
void CCharProc::SubmitNewSecondPassword(int window, const std::string& first, const std::string& newText,
                                        const std::string& repeat, const std::function<void()>& send) {
    const int text = CheckNewSecondPassword(first, newText, repeat);
    if (text == 358 || text == 353) {
        ShowLoginBox(wndManager_, LoginText(text), 0, nullptr);
        return;
    }
    if (text == 354) {
        ShowLoginBox(wndManager_, LoginText(354), 0, nullptr);
    } else {
        // The controls go off before the request leaves and come back on in the result handlers,
        // whether the server accepted or not.
        EnableSlotControls(false);
        // Called before this method returns and never stored, which is why the callers' lambdas
        // may capture their local strings by reference.
        send();
    }
    CloseOptionWindow(window);
}

// The account's second-password flag and the button that goes with it: set (2501) or change (2502).
void CCharProc::ShowSecondPasswordState(bool has) {
    // The flag also guards the windows: setting needs it false, changing and removing need it
    // true.
    GetLoginState().secondPassword = has;
    ShowProcWnd(wndManager_, rootWindow, 2501, !has);
    ShowProcWnd(wndManager_, rootWindow, 2502, has);
}

void CCharProc::OpenSetSecondPassword() {
    if (GetLoginState().secondPassword) return;
    OpenOptionWindow(2504);
    // An account name with '@' needs no login field, so 2500 and 2751 are hidden. This has to
    // follow OpenOptionWindow, which creates them.
    if (std::strchr(GetLoginState().account, '@')) {
        ShowProcWnd(wndManager_, rootWindow, 2751, false);
        ShowProcWnd(wndManager_, rootWindow, 2500, false);
    }
}

void CCharProc::SetSecondPassword() {
    const LoginState& state = GetLoginState();
    const bool web = std::strchr(state.account, '@') != nullptr;
    // The hidden field would read as empty and fail the check with 358. The "-" passes that check
    // and is also what is sent in place of the login.
    const std::string login = web ? std::string("-") : FieldText(2500);
    const std::string newText = FieldText(2505), repeat = FieldText(2506);
    SubmitNewSecondPassword(2504, login, newText, repeat, [&] {
        SendSetSecondPassword(state.connection, state.account, login.c_str(), newText.c_str());
    });
}

void CCharProc::OnSetSecondPasswordResult(const LoginServerMessage& message) {
    const auto& m = std::get<SecondPasswordResultMessage>(message);
    EnableSlotControls(true);
    if (!m.success) {
        ShowLoginBox(wndManager_, LoginText(349), 0, nullptr);
        return;
    }
    // The flag and the buttons change only on the server's success; a failure has returned above
    // with the old state kept.
    ShowSecondPasswordState(true);
    ShowLoginBox(wndManager_, LoginText(348), 0, nullptr);
}

void CCharProc::OpenChangeSecondPassword() {
    if (GetLoginState().secondPassword) OpenOptionWindow(2509);
}

void CCharProc::ChangeSecondPassword() {
    // The old password is only checked here for being empty. Whether it is right comes back with
    // the server's answer, where a failure shows text 352.
    const std::string oldText = FieldText(2510), newText = FieldText(2511), repeat = FieldText(2512);
    SubmitNewSecondPassword(2509, oldText, newText, repeat, [&] {
        SendChangeSecondPassword(GetLoginState().connection, oldText.c_str(), newText.c_str());
    });
}

void CCharProc::OnChangeSecondPasswordResult(const LoginServerMessage& message) {
    const auto& m = std::get<SecondPasswordResultMessage>(message);
    EnableSlotControls(true);
    // The buttons need no update: the window opens only when a password is already set.
    if (m.success) GetLoginState().secondPassword = true;
    ShowLoginBox(wndManager_, LoginText(m.success ? 348 : 352), 0, nullptr);
}

void CCharProc::OpenRemoveSecondPassword() {
    if (GetLoginState().secondPassword) OpenOptionWindow(2519);
}

void CCharProc::RemoveSecondPassword() {
    const std::string text = FieldText(2520);
    if (text.empty()) ShowLoginBox(wndManager_, LoginText(350), 0, nullptr);
    SendRemoveSecondPassword(GetLoginState().connection, text.c_str());
    EnableSlotControls(false);
    CloseOptionWindow(2519);
}

void CCharProc::OnRemoveSecondPasswordResult(const LoginServerMessage& message) {
    const auto& m = std::get<SecondPasswordResultMessage>(message);
    EnableSlotControls(true);
    if (!m.success) {
        ShowLoginBox(wndManager_, LoginText(350), 0, nullptr);
        return;
    }
    // Brings back the button for setting a password and hides the one for changing it.
    ShowSecondPasswordState(false);
    ShowLoginBox(wndManager_, LoginText(351), 0, nullptr);
}

void CCharProc::SubmitSecondPassword() {
    const std::string text = FieldText(2516);
    if (text.empty()) ShowLoginBox(wndManager_, LoginText(350), 0, nullptr);
    // Stored before the pending action starts, so the password is in place by the time EnterGame
    // or DeleteChar runs.
    enteredSecondPassword = text;
    hasEnteredSecondPassword = true;
    EnableSlotControls(false);
    CloseOptionWindow(2515);
    // pendingAction tells what the password was asked for: 1 continues into the game, 2 continues
    // the deletion. With another value the text is only kept.
    if (pendingAction == 1) EnterGame();
    else if (pendingAction == 2) DeleteChar();
}

// The rename and second-name windows exclude each other, so each closes the other on opening. The
// slot is selected now because the later submit command carries no slot and TakeNewName reads
// selectedSlot.
void CCharProc::OpenRename(int slot) {
    CloseOptionWindow(14775);
    SelectSlot(slot, false);
    OpenOptionWindow(2789);
}

// The two name changes differ only in their window, field, button, checks, texts and what a
// success keeps.
const CCharProc::NameChange CCharProc::kRename{2789, 2790, 2783, 416, 2109, true, &SlotView::renameEnabled};
// Unlike a rename, a second name skips the reserved and banned word checks. 2786 is the button of
// slot 0; slots 1 and 2 follow it.
const CCharProc::NameChange CCharProc::kSecondName{14775, 2796, 2786, 654, 2113, false, &SlotView::secondNameEnabled};

// On true, name is filled, the slot controls are off, and nameSlot and pendingName hold what
// FinishNameChange and its callers need. On false nothing may be sent, and controls switched off
// here are on again.
bool CCharProc::TakeNewName(const NameChange& change, char (&name)[33]) {
    const int slot = selectedSlot;
    if (!HasCharacter(slot) || DeletionPending(slot)) return false;
    EnableSlotControls(false);
    // A slot without permission loses the window, since another name would not help. A refused
    // name further down leaves it open for another try.
    if (!(slots[slot].*change.allowed)) {
        ShowLoginBox(wndManager_, LoginText(167), 0, nullptr);
        CloseOptionWindow(change.window);
        EnableSlotControls(true);
        return false;
    }
    // The limit of 32 leaves the last of the 33 bytes, zeroed by the callers, as the terminator.
    CopyCharsN(name, FieldText(change.field).c_str(), 32);
    const bool refused = name[0] == 0 || !IsValidName(name, false, false) ||
                         (change.wordChecks && (ShellContainsReservedWord(name) || ShellFilterBannedWords(name, false, false)));
    if (refused) {
        ShowLoginBox(wndManager_, LoginText(change.refusedText), 0, nullptr);
        EnableSlotControls(true);
        return false;
    }
    // The answer is applied to this remembered slot and name, so selecting another slot meanwhile
    // can't put the name on the wrong character.
    nameSlot = slot;
    pendingName = name;
    return true;
}

// Returns the slot whose name changed, or -1 when there is nothing to store. A nonzero code from
// the server is itself the number of the text to show.
int CCharProc::FinishNameChange(const NameChange& change, const LoginServerMessage& message) {
    const auto& m = std::get<NameResultMessage>(message);
    EnableSlotControls(true);
    if (m.code != 0) {
        ShowLoginBox(wndManager_, LoginText(m.code), 0, nullptr);
        return -1;
    }
    const int slot = nameSlot;
    if (slot < 0 || slot > 2) return -1;
    // A success uses up the permission: it is cleared and the slot's button is disabled and
    // hidden. For a second name in slot 1 that is button 2787.
    slots[slot].*change.allowed = false;
    EnableProcWnd(wndManager_, rootWindow, change.buttonBase + slot, false);
    ShowProcWnd(wndManager_, rootWindow, change.buttonBase + slot, false);
    return slot;
}

void CCharProc::SubmitRename() {
    char name[33] = {};
    if (TakeNewName(kRename, name))
        SendRename(GetLoginState().connection, static_cast<uint8_t>(selectedSlot), name);
}

void CCharProc::OnRenameResult(const LoginServerMessage& message) {
    const int slot = FinishNameChange(kRename, message);
    if (slot < 0) return;
    CharSlotRecord& record = GetLoginState().accountBlock.slots[slot];
    // The record is updated first, because the label below it is filled from the record.
    CopyCharsN(record.name, pendingName.c_str(), 32);
    SetProcText(wndManager_, rootWindow, 2716 + slot, record.name);
    CloseOptionWindow(kRename.window);
    ShowLoginBox(wndManager_, LoginText(kRename.doneText), 0, nullptr);
}

void CCharProc::OpenSecondName(int slot) {
    CloseOptionWindow(kRename.window);
    SelectSlot(slot, false);
    OpenOptionWindow(kSecondName.window);
    // Filled after the window is created, since the control does not exist before. The range test
    // guards the secondNames index.
    if (slot >= 0 && slot < 3) SetProcText(wndManager_, rootWindow, 14779, GetLoginState().secondNames[slot]);
}

void CCharProc::SubmitSecondName() {
    char name[33] = {};
    if (TakeNewName(kSecondName, name))
        SendSecondName(GetLoginState().connection, static_cast<uint8_t>(selectedSlot), name);
}

void CCharProc::OnSecondNameResult(const LoginServerMessage& message) {
    const int slot = FinishNameChange(kSecondName, message);
    if (slot < 0) return;
    // No label of the slot changes here; the stored name shows when the second-name window is next
    // opened.
    CopyCharsN(GetLoginState().secondNames[slot], pendingName.c_str(), 32);
    CloseOptionWindow(kSecondName.window);
    ShowLoginBox(wndManager_, LoginText(kSecondName.doneText), 0, nullptr);
}

void CCharProc::OpenLogoChooser(int slot) {
    // The button works as a toggle: with the chooser open, a click on any slot's logo button
    // closes it and does no more.
    if (FindProcWnd(wndManager_, rootWindow, 2979)) {
        CloseOptionWindow(2979);
        return;
    }
    // Only the selected slot's button opens the chooser, because ChooseLogo applies the pick to
    // selectedSlot.
    if (selectedSlot < 0 || slot != selectedSlot || !wndManager_ || !rootWindow) return;
    CWndBase* box = wndManager_->CreateWnd(2979, rootWindow, 0, this);
    if (!box) return;
    if (CWndBase* button = FindProcWnd(wndManager_, rootWindow, 2731 + slot))
        box->MoveTo(button->left, button->bottom + 1);
    else
        box->MoveTo((g_render.screenWidth - box->Width()) / 2, (g_render.screenHeight - box->Height()) / 2);
    box->Show(true);
    // Runs after the box has been moved, as the marker is placed from the box's left and top.
    MoveLogoMarker(static_cast<int>(GetLoginState().accountBlock.slots[slot].logo));
}

void CCharProc::MoveLogoMarker(int logo) {
    CWndBase* box = FindProcWnd(wndManager_, rootWindow, 2979);
    CWndBase* marker = FindProcWnd(wndManager_, rootWindow, 2980);
    int x = 0, y = 0;
    if (!box || !marker || !LogoMarkerPosition(logo, box->left, box->top, &x, &y)) return;
    marker->MoveTo(x, y);
}

void CCharProc::ChooseLogo(int logo) {
    const int slot = selectedSlot;
    CloseOptionWindow(2979);
    if (!HasCharacter(slot) || logo < 0 || logo > 11) return;
    CharSlotRecord& record = GetLoginState().accountBlock.slots[slot];
    // Picking the current logo sends nothing and does not restart the waiting time.
    if (static_cast<int>(record.logo) == logo) return;
    const uint32_t now = ClockTickCount();
    // logoChanged lets the first change through whatever the clock reads. After a change at 10000,
    // one at 11500 is refused and one at 12000 goes through; a refused try leaves lastLogoTime
    // alone.
    if (logoChanged && now - lastLogoTime < kLogoThrottleMs) {
        ShowLoginBox(wndManager_, LoginText(2369), 0, nullptr);
        return;
    }
    logoChanged = true;
    lastLogoTime = now;
    // The new logo is shown and recorded at once, without waiting for an answer.
    ShowSlotLogo(slot, logo);
    record.logo = static_cast<uint32_t>(logo);
    SendCharacterLogo(GetLoginState().connection, static_cast<uint8_t>(slot), static_cast<uint32_t>(logo));
}

void CCharProc::ShowAnnouncement() {
    LoginState& state = GetLoginState();
    // Only a number above the stored one is shown: with 5 stored, 5 stays hidden and 6 appears.
    if (state.storedAnnouncementNumber >= state.announcementNumber || state.announcementText.empty()) return;
    if (!wndManager_ || !rootWindow) return;
    CWndBase* box = wndManager_->CreateWnd(2951, rootWindow, 8, this);
    if (!box) return;
    announcementShown = true;
    if (auto* title = dynamic_cast<CWndStatic*>(box)) title->SetText(LoginText(2314));
    box->MoveTo((g_render.screenWidth - box->Width()) / 2, (g_render.screenHeight - box->Height()) / 2);
    box->Show(true);
    // The children exist only once the box does. The shift of 30 right and 20 up is relative to
    // where the button already stands.
    if (CWndBase* close = FindProcWnd(wndManager_, rootWindow, 2952)) {
        if (auto* text = dynamic_cast<CWndStatic*>(close)) text->SetText(LoginText(2315));
        close->MoveTo(close->left + 30, close->top - 20);
    }
    ShowProcWnd(wndManager_, rootWindow, 2953, false);
    ShowProcWnd(wndManager_, rootWindow, 2954, false);
    SetProcText(wndManager_, rootWindow, 2955, state.announcementText);
}

void CCharProc::CloseAnnouncement() {
    LoginState& state = GetLoginState();
    // What is stored is the closing time in seconds, not the announcement's own number. Closed at
    // 1000, an announcement numbered 900 stays hidden and 1001 shows.
    state.storedAnnouncementNumber = static_cast<int>(ClockWallSeconds());
    WriteAnnouncementNumber(state.storedAnnouncementNumber);
    // With the text empty, ShowAnnouncement returns early until a new text arrives.
    state.announcementText.clear();
    announcementShown = false;
    ShowProcWnd(wndManager_, rootWindow, 2951, false);
}

// Returns true when the event was one of these options' and false when it was not, so the caller
// can tell which events are left.
bool CCharProc::OptionCommand(int event, int defId) {
    if (event == kWndOnEditInput) {
        if (defId != 2516) return false;
        SubmitSecondPassword();
        return true;
    }
    if (event == kWndOnMoveIn) {
        // The twelve logo cells have consecutive ids, so id minus 2981 is the logo. Moving onto
        // 2986 puts the marker on logo 5, column 1 of row 1; nothing is chosen until the click.
        if (defId < 2981 || defId > 2992) return false;
        MoveLogoMarker(defId - 2981);
        return true;
    }
    if (event != kWndOnCommand) return false;
    // Each group has one id per slot, and subtracting its base gives the slot: 2787 opens the
    // second name of slot 1.
    if (defId >= 2783 && defId <= 2785) OpenRename(defId - 2783);
    else if (defId >= 2786 && defId <= 2788) OpenSecondName(defId - 2786);
    else if (defId >= 2731 && defId <= 2733) OpenLogoChooser(defId - 2731);
    else if (defId >= 2981 && defId <= 2992) ChooseLogo(defId - 2981);
    else switch (defId) {
        case 2501: OpenSetSecondPassword(); break;
        case 2507: SetSecondPassword(); break;
        case 2502: OpenChangeSecondPassword(); break;
        case 2513: ChangeSecondPassword(); break;
        case 2503: OpenRemoveSecondPassword(); break;
        case 2521: RemoveSecondPassword(); break;
        case 2517: SubmitSecondPassword(); break;
        // These four only close their windows; the typed text is dropped and nothing is sent.
        case 2508: CloseOptionWindow(2504); break;
        case 2514: CloseOptionWindow(2509); break;
        case 2518: CloseOptionWindow(2515); break;
        case 2522: CloseOptionWindow(2519); break;
        case 2792: SubmitRename(); break;
        case 2793: CloseOptionWindow(2789); break;
        case 2798: SubmitSecondName(); break;
        case 2799: CloseOptionWindow(14775); break;
        case 2952: CloseAnnouncement(); break;
        default: return false;
    }
    return true;
}
