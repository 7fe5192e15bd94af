// Character creation in the character proc: the look panel with its turning preview figure, the
// profile form (name, birthday, blood type, four further choices) and the creation request and
// its answer.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "client/app/procs/char_dress.h"
#include "client/app/procs/char_proc.h"
#include "client/app/procs/face_pictures.h"
#include "client/app/shell_links.h"
#include "client/data/strings/language.h"
#include "client/data/tables/world_tables.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/charset/charset.h"
#include "engine/util/client_utils.h"
#include "engine/util/text_convert.h"
#include "gfx/render/render_state.h"
#include "platform/net/net.h"

namespace {

constexpr int kFigureObject = 999;
constexpr int kFigureLayer = 3999;
// These counts set both the number of rows in the look lists and the bounds the Pick methods
// check. The "/12" in the hair style texts is written out separately and has to change with the
// last one.
constexpr int kCreationFaces = 36, kCreationHairColours = 26, kCreationHairStyles = 12;
// The two tables run in parallel: entry i of the second is the text window that shows the row
// picked in list i of the first.
constexpr int kProfileLists[4] = {2541, 2542, 2543, 2544};
constexpr int kProfileListTexts[4] = {2605, 2607, 2609, 2611};

// Places a point of an 800 x 600 layout that is centred on the screen: at 1024 x 768, AreaX(340)
// is 112 + 340 = 452 and AreaY(184) is 84 + 184 = 268.
int AreaX(int a) { return (g_render.screenWidth - 800) / 2 + a; }
int AreaY(int b) { return (g_render.screenHeight - 600) / 2 + b; }

int LeadingNumber(const std::string& text) { return std::atoi(text.c_str()); }

}  // namespace

// Returns a text id from 404 to 415. January 19 gives 413 and January 20 gives 414; March 21
// follows 415, the end of the range, and so wraps to 404. A month out of range also gives 404.
int StarSignText(int month, int day) {
    // The last day of each month's first sign, and the two signs.
    static constexpr int kLastDay[12] = {19, 19, 20, 20, 20, 21, 22, 23, 22, 22, 21, 21};
    static constexpr int kFirst[12] = {413, 414, 415, 404, 405, 406, 407, 408, 409, 410, 411, 412};
    if (month < 1 || month > 12) return 404;
    const int first = kFirst[month - 1];
    if (day <= kLastDay[month - 1]) return first;
    return first == 415 ? 404 : first + 1;
}

int DaysOfBirthMonth(int month) {
    // The form asks for no year, so February 29 has to stay selectable.
    if (month == 2) return 29;
    if (month == 4 || month == 6 || month == 9 || month == 11) return 30;
    return 31;
}

// The panel shows the body forms in the order 2, 0, 1, so positions and stored codes differ. This
// and BodyFormAtPosition are inverses and have to be changed together.
int BodyFormPosition(int bodyForm) { return bodyForm == 2 ? 0 : bodyForm == 0 ? 1 : 2; }
int BodyFormAtPosition(int position) { return position == 0 ? 2 : position == 1 ? 0 : 1; }

void CCharProc::SetCreationText(int defId, std::string& held, const std::string& text) {
    // The held copy is more than a display text: the day list and the star sign read the month and
    // day back from monthText and dayText.
    held = text;
    SetProcText(wndManager_, rootWindow, defId, text);
}

ObjectHandle CCharProc::MakeFigure(const CharSlotRecord& r, int x, int y, int angle) {
    if (!spriteManager_) return 0;
    // Positions and the angle below are passed in 16.16 fixed point, hence the shifts. The caller
    // gets only a handle, 0 on failure, and has to delete the figure through the sprite manager.
    CSprite* figure = spriteManager_->CreateObject(kFigureObject, 0, x << 16, y << 16, 0, 0);
    if (!figure) return 0;
    figure->drawLayer = kFigureLayer;
    // Look bytes and clothes apply only to a record without a form object; with one, the figure
    // keeps its bare state and gets just layer and direction.
    if (r.formObjectId == 0) {
        if (auto* c = dynamic_cast<CCharObject*>(figure))
            c->SetLookBytes({r.gender, r.hairStyle, r.bodyForm, r.face, r.hairColour});
        ApplyFigureDress(figure, DressFigure(r));
    }
    figure->SetDirection(angle << 16);
    return figure->handle;
}

void CCharProc::DeleteCreationFigures() {
    for (ObjectHandle& h : creationFigures) {
        if (spriteManager_ && h) spriteManager_->DeleteObject(h);
        // Zeroing the handle makes repeated calls harmless, which matters because nearly every
        // step of creation begins by calling this.
        h = 0;
    }
}

void CCharProc::MoveListMark(int listId, int oldRow, int newRow, int picture) {
    auto* list = dynamic_cast<CWndList*>(FindProcWnd(wndManager_, rootWindow, listId));
    if (!list) return;
    // The mark is a row's picture, so moving it means blanking the old row and setting the new
    // one. A row outside the list is skipped, which lets OpenCreation pass -1 when there is no old
    // mark.
    if (oldRow >= 0 && oldRow < list->GetItemCount()) list->SetItem(oldRow, kListItemText, "", 0);
    if (newRow >= 0 && newRow < list->GetItemCount()) {
        list->SetItem(newRow, kListItemText, "", picture);
        list->SetSel(newRow, true, true);
    }
}

namespace {
// The three slot frames (with their texts and notices) give the screen to the creation windows.
void ShowSlotFrames(CWndManager* windows, uint32_t root, bool show) {
    for (int i = 0; i < 3; ++i) ShowProcWnd(windows, root, 2713 + i, show);
}
}  // namespace

void CCharProc::OpenCreation() {
    LoginState& state = GetLoginState();
    int slot = -1;
    // Takes the first slot without a character; with all three occupied nothing opens.
    for (int i = 0; i < 3 && slot < 0; ++i)
        if (state.accountBlock.slots[i].characterId == 0) slot = i;
    if (slot < 0) return;
    // The empty slot may lie beyond those the account can use: with two usable slots, both filled,
    // slot 2 is found and refused with a message.
    if (slot >= state.usableSlots) {
        ShowLoginBox(wndManager_, LoginText(802), 2534, this);
        return;
    }
    for (SlotView& v : slots) {
        if (spriteManager_ && v.figure) spriteManager_->DeleteObject(v.figure);
        v.figure = 0;
    }
    DeleteCreationFigures();
    // Remembered so that CancelCreation can select the same slot again.
    slotBeforeCreation = selectedSlot;
    creationSlot = slot;
    // The empty slot's own record serves as the draft: the look methods write straight into it and
    // SendCreateChar reads it. Its characterId stays 0, so after a cancel the slot still counts as
    // empty and the next opening resets the look.
    CharSlotRecord& r = state.accountBlock.slots[slot];
    r.logo = 0;
    ShowProcWnd(wndManager_, rootWindow, 2565, false);
    ShowSlotFrames(wndManager_, rootWindow, false);
    ShowProcWnd(wndManager_, rootWindow, 2566, true);
    previewAngle = 192;
    const std::pair<int, int> lists[] = {{2575, kCreationFaces}, {2576, kCreationHairColours}, {2581, kCreationHairStyles}};
    for (const auto& [id, rows] : lists) {
        auto* list = dynamic_cast<CWndList*>(FindProcWnd(wndManager_, rootWindow, id));
        if (!list) continue;
        // The rows are rebuilt on each opening; without the clearing a second visit would append
        // another set.
        list->Clear();
        for (int i = 0; i < rows; ++i) list->AddItem(kListItemText, "", 0);
        list->SetMustOneCheck(true);
        // Marks row 0, which matches the zeros written to the draft just below. Faces and hair
        // colours share one mark picture, hair styles have their own.
        MoveListMark(id, -1, 0, id == 2581 ? 2581 : 2575);
    }
    r.bodyForm = r.hairStyle = r.face = r.hairColour = 0;
    r.gender = 1;
    // Body form 0 sits at position 1, so the panel opens with "02/03".
    SetCreationText(2570, bodyFormText, FormatCheckedString("%02d/03", BodyFormPosition(0) + 1));
    SetCreationText(2573, hairStyleText, FormatCheckedString("%02d/12", 1));
    RebuildPreview();
}

void CCharProc::RebuildPreview() {
    // Any change of look throws the figure away and makes a new one from the draft, so callers
    // must update the record first. Deletion comes before the slot check, so without a valid slot
    // no figure is left.
    DeleteCreationFigures();
    if (creationSlot < 0 || creationSlot > 2) return;
    creationFigures[0] = MakeFigure(GetLoginState().accountBlock.slots[creationSlot], AreaX(340), AreaY(184), previewAngle);
}

void CCharProc::CancelCreation() {
    if (creationSlot < 0) return;
    DeleteCreationFigures();
    ShowProcWnd(wndManager_, rootWindow, 2566, false);
    ShowProcWnd(wndManager_, rootWindow, 2548, false);
    ShowProcWnd(wndManager_, rootWindow, 2565, true);
    ShowSlotFrames(wndManager_, rootWindow, true);
    // With -1 the look and form methods guarded by creationSlot return without doing anything,
    // until OpenCreation sets a slot again.
    creationSlot = -1;
    for (int i = 0; i < 3; ++i) {
        ShowSlot(i);
        ShowDeletionState(i);
    }
    if (slotBeforeCreation >= 0) SelectSlot(slotBeforeCreation, true);
}

void CCharProc::SetGender(int gender) {
    if (creationSlot < 0 || (gender != 0 && gender != 1)) return;
    CharSlotRecord& r = GetLoginState().accountBlock.slots[creationSlot];
    if (r.gender == gender) return;
    r.gender = static_cast<uint8_t>(gender);
    if (CWndBase* picture = FindProcWnd(wndManager_, rootWindow, 2587)) picture->SetIcon(gender == 1 ? 2587 : 2586, nullptr);
    RebuildPreview();
}

void CCharProc::StepBodyForm(int step) {
    if (creationSlot < 0) return;
    CharSlotRecord& r = GetLoginState().accountBlock.slots[creationSlot];
    // The step is taken in display order and then turned back into a code: from code 0, position
    // 1, a step of +1 gives position 2, code 1 and "03/03". The ends do not wrap.
    const int position = BodyFormPosition(r.bodyForm) + step;
    if (position < 0 || position > 2) return;
    r.bodyForm = static_cast<uint8_t>(BodyFormAtPosition(position));
    SetCreationText(2570, bodyFormText, FormatCheckedString("%02d/03", position + 1));
    RebuildPreview();
}

void CCharProc::PickHairStyle(int style) {
    if (creationSlot < 0 || style < 0 || style >= kCreationHairStyles) return;
    CharSlotRecord& r = GetLoginState().accountBlock.slots[creationSlot];
    if (r.hairStyle == style) return;
    // Has to run before the record is overwritten, because the old style is the row whose mark is
    // cleared.
    MoveListMark(2581, r.hairStyle, style, 2581);
    r.hairStyle = static_cast<uint8_t>(style);
    SetCreationText(2573, hairStyleText, FormatCheckedString("%02d/12", style + 1));
    RebuildPreview();
}

void CCharProc::StepHairStyle(int step) {
    if (creationSlot < 0) return;
    // PickHairStyle does the range check, so the arrows stop at the first and last style: 0 with a
    // step of -1 is simply refused.
    PickHairStyle(GetLoginState().accountBlock.slots[creationSlot].hairStyle + step);
}

void CCharProc::PickFace(int face) {
    if (creationSlot < 0 || face < 0 || face >= kCreationFaces) return;
    CharSlotRecord& r = GetLoginState().accountBlock.slots[creationSlot];
    if (r.face == face) return;
    // As with the hair style, the old face is still needed here to clear its mark.
    MoveListMark(2575, r.face, face, 2575);
    r.face = static_cast<uint8_t>(face);
    RebuildPreview();
}

void CCharProc::PickHairColour(int colour) {
    if (creationSlot < 0 || colour < 0 || colour >= kCreationHairColours) return;
    CharSlotRecord& r = GetLoginState().accountBlock.slots[creationSlot];
    if (r.hairColour == colour) return;
    MoveListMark(2576, r.hairColour, colour, 2575);
    r.hairColour = static_cast<uint8_t>(colour);
    RebuildPreview();
}

void CCharProc::RotatePreview(int delta) {
    // A full turn is 256 units and the mask wraps it, so the button that adds 224 turns back by
    // 32: 192 + 224 = 416, which becomes 160.
    previewAngle = (previewAngle + delta) & 0xFF;
    RebuildPreview();
}

void CCharProc::OpenProfileForm() {
    if (creationSlot < 0) return;
    ShowProcWnd(wndManager_, rootWindow, 2566, false);
    ShowProcWnd(wndManager_, rootWindow, 2548, true);
    previewAngle = 192;
    // The old handles have to go before the loop below writes new ones into the same array, or
    // their figures could no longer be deleted.
    DeleteCreationFigures();
    const CharSlotRecord& r = GetLoginState().accountBlock.slots[creationSlot];
    const int xs[3] = {424, 474, 524}, angles[3] = {160, 192, 32};
    // The same draft is shown three times side by side, each at a different angle.
    for (int i = 0; i < 3; ++i) creationFigures[i] = MakeFigure(r, AreaX(xs[i]), AreaY(180), angles[i]);
    // Entry 0 is the month row, 1 the day row, 2 the blood type row and 3 to 6 the four further
    // lists. The zeros agree with the first entries shown below: "01", "01" and text 400, with 413
    // as the sign for January 1.
    for (int& c : profileChoices) c = 0;
    if (auto* name = dynamic_cast<CWndEdit*>(FindProcWnd(wndManager_, rootWindow, 2549))) name->SetText("");
    for (int id : kProfileListTexts) SetProcText(wndManager_, rootWindow, id, LoginText(369));
    SetCreationText(2550, monthText, "01");
    SetCreationText(2552, dayText, "01");
    SetCreationText(2554, starSignText, LoginText(413));
    SetCreationText(2555, bloodTypeText, LoginText(400));
    for (int id = 2597; id <= 2601; ++id) ShowProcWnd(wndManager_, rootWindow, id, false);
    for (int id = 2605; id <= 2612; ++id) ShowProcWnd(wndManager_, rootWindow, id, false);
}

void CCharProc::BackToLook() {
    if (creationSlot < 0) return;
    ShowProcWnd(wndManager_, rootWindow, 2548, false);
    ShowProcWnd(wndManager_, rootWindow, 2566, true);
    // Replaces the three form figures by the single preview. It shows the starting angle, since
    // OpenProfileForm reset previewAngle; the look itself is still in the draft.
    RebuildPreview();
}

void CCharProc::OpenProfileList(int windowId, int listId, const std::vector<std::string>& rows) {
    ShowProcWnd(wndManager_, rootWindow, windowId, true);
    auto* list = dynamic_cast<CWndList*>(FindProcWnd(wndManager_, rootWindow, listId));
    if (!list) return;
    // Emptied first because the same list is filled at each opening and the day list changes its
    // length with the month.
    list->Clear();
    for (const std::string& row : rows) list->AddItem(kListItemText, row.c_str(), 0);
}

void CCharProc::CloseProcWindow(int windowId) { ShowProcWnd(wndManager_, rootWindow, windowId, false); }

void CCharProc::OpenMonthList() {
    std::vector<std::string> rows;
    for (int m = 1; m <= 12; ++m) rows.push_back(FormatCheckedString("%02d", m));
    OpenProfileList(2560, 2557, rows);
}

void CCharProc::OpenDayList() {
    std::vector<std::string> rows;
    const int days = DaysOfBirthMonth(LeadingNumber(monthText));
    for (int d = 1; d <= days; ++d) rows.push_back(FormatCheckedString("%02d", d));
    OpenProfileList(2561, 2558, rows);
}

void CCharProc::OpenBloodList() {
    std::vector<std::string> rows;
    // Row order has to follow the text ids, because PickBlood turns the row back into text 400 +
    // row.
    for (int t = 400; t <= 403; ++t) rows.emplace_back(LoginText(t));
    OpenProfileList(2562, 2559, rows);
}

void CCharProc::PickMonth(int row) {
    if (row < 0 || row > 11) return;
    profileChoices[0] = row;
    SetCreationText(2550, monthText, FormatCheckedString("%02d", row + 1));
    CloseProcWindow(2560);
    const int days = DaysOfBirthMonth(row + 1);
    // Pulls the day back into a shorter month: with day 31 chosen, row 30, a change to February
    // has 29 days, so the row becomes 28 and the text "29". A day that still fits is kept.
    if (days < 31 && profileChoices[1] > days - 1) {
        profileChoices[1] = days - 1;
        SetCreationText(2552, dayText, FormatCheckedString("%02d", days));
    }
    // Comes last because the sign is worked out from the month and day texts, which both have to
    // be up to date.
    UpdateStarSign();
}

void CCharProc::PickDay(int row) {
    // Checked against the month now shown, so a row that month does not have is refused.
    if (row < 0 || row >= DaysOfBirthMonth(LeadingNumber(monthText))) return;
    profileChoices[1] = row;
    SetCreationText(2552, dayText, FormatCheckedString("%02d", row + 1));
    CloseProcWindow(2561);
    UpdateStarSign();
}

void CCharProc::PickBlood(int row) {
    if (row < 0 || row > 3) return;
    profileChoices[2] = row;
    SetCreationText(2555, bloodTypeText, LoginText(400 + row));
    CloseProcWindow(2562);
}

void CCharProc::PickProfileChoice(int list, int row) {
    if (list < 0 || list > 3 || row < 0) return;
    // The first three entries belong to month, day and blood type, so list 0 to 3 lands in entries
    // 3 to 6.
    profileChoices[3 + list] = row;
    auto* l = dynamic_cast<CWndList*>(FindProcWnd(wndManager_, rootWindow, kProfileLists[list]));
    // A missing list or a row without text shows as an empty string, while the row number is
    // stored regardless.
    const char* text = l ? l->GetItemText(row) : nullptr;
    SetProcText(wndManager_, rootWindow, kProfileListTexts[list], text ? text : "");
}

void CCharProc::UpdateStarSign() {
    SetCreationText(2554, starSignText, LoginText(StarSignText(LeadingNumber(monthText), LeadingNumber(dayText))));
}

void CCharProc::ConfirmCreation() {
    // Nothing is sent here; the request goes out only when the box's answer reaches
    // CreationCommand.
    if (creationSlot < 0) return;
    confirmText = LoginTextFormatted(3905, 12);
    SetProcText(wndManager_, rootWindow, 2619, confirmText);
    if (CWndBase* box = FindProcWnd(wndManager_, rootWindow, 2618)) {
        box->MoveTo((g_render.screenWidth - box->Width()) / 2, (g_render.screenHeight - box->Height()) / 2);
        box->Show(true);
        // Over the form in the input order too, so its buttons take the clicks.
        wndManager_->BringToFront(box->handle);
    }
}

void CCharProc::SendCreateChar() {
    char name[33] = {};
    // At most 32 characters are copied into the zeroed 33, so the name is terminated even at full
    // length.
    if (auto* field = dynamic_cast<CWndStatic*>(FindProcWnd(wndManager_, rootWindow, 2549))) CopyCharsN(name, field->GetText(), 32);
    // An empty name, no open slot, an invalid name, a reserved word and a banned word all end in
    // the same message, with the form still enabled for another try.
    if (name[0] == 0 || creationSlot < 0 || !IsValidName(name, false, false) || ShellContainsReservedWord(name) ||
        ShellFilterBannedWords(name, false, false)) {
        ShowLoginBox(wndManager_, LoginText(416), 0, nullptr);
        return;
    }
    // The form stays disabled until OnCreateResult, so a second request cannot be started from it
    // while the answer is awaited.
    EnableProcWnd(wndManager_, rootWindow, 2548, false);
    const CharSlotRecord& r = GetLoginState().accountBlock.slots[creationSlot];
    CreateCharacterRequest request;
    request.slot = static_cast<uint8_t>(creationSlot);
    request.gender = r.gender;
    request.hairStyle = r.hairStyle;
    request.bodyForm = r.bodyForm;
    request.face = r.face;
    request.hairColour = r.hairColour;
    request.name = name;
    request.language = static_cast<uint32_t>(GetLanguageIndex());
    for (int i = 0; i < 7; ++i) request.choices[i] = static_cast<uint8_t>(profileChoices[i]);
    SendCreateCharacter(GetLoginState().connection, request);
}

void CCharProc::OnCreateResult(const LoginServerMessage& message) {
    // std::get throws if the message holds another alternative, so this may be called only for a
    // creation result.
    const auto& m = std::get<CreateResultMessage>(message);
    EnableSlotControls(true);
    // Done before the code is looked at: after a refusal the form is still open with its slot and
    // choices, and the player has to be able to correct it. The code itself is the id of the text
    // shown.
    EnableProcWnd(wndManager_, rootWindow, 2548, true);
    if (m.code != 0) {
        ShowLoginBox(wndManager_, LoginText(m.code), 0, nullptr);
        return;
    }
    const int slot = m.record.slot;  // the decoder refuses a slot above 2
    LoginState& state = GetLoginState();
    DeleteCreationFigures();
    ShowProcWnd(wndManager_, rootWindow, 2548, false);
    ShowProcWnd(wndManager_, rootWindow, 2566, false);
    ShowProcWnd(wndManager_, rootWindow, 2565, true);
    ShowSlotFrames(wndManager_, rootWindow, true);
    creationSlot = -1;
    // The server's record replaces the draft, so what is displayed afterwards is what the server
    // stored, in the slot it names.
    state.accountBlock.slots[slot] = m.record;
    CharSlotInfo& info = state.slotInfo[slot];
    info.birthMonth = m.birthMonth;
    info.birthDay = m.birthDay;
    info.bloodType = m.bloodType;
    const int32_t noSkills[9] = {};
    // The title is looked up with nine zero skills, as for a character that has learned nothing; a
    // missing title becomes an empty string.
    const char* title = datas::GetClassValueBySkills(0, noSkills);
    CopyCharsN(info.classTitle, title ? title : "", sizeof info.classTitle - 1);
    // An empty face picture for the new character, and no stale local copy of its name.
    SendFacePicture(state.connection, state.serverId, m.record.name, m.record.characterId, {});
    RemoveFacePicture(FacePictureName(state.serverId, m.record.name));
    for (int i = 0; i < 3; ++i) {
        ShowSlot(i);
        ShowDeletionState(i);
    }
    SelectSlot(slot, true);
}

bool CCharProc::CreationCommand(int defId, uint32_t p1) {
    // Only the list cases use the row. A parameter of 0xFFFFFFFF turns into -1 here, which the
    // Pick methods refuse.
    const int row = static_cast<int>(p1);
    switch (defId) {
        case 2709: OpenCreation(); return true;
        case 2577: CancelCreation(); return true;
        case 2578: OpenProfileForm(); return true;
        case 2563: BackToLook(); return true;
        case 2564: ConfirmCreation(); return true;
        case 80:
        // Shared with id 80. The confirmation box is closed first, then the name is checked and
        // the request sent.
        case 2620: CloseProcWindow(2618); SendCreateChar(); return true;
        case 2621: CloseProcWindow(2618); return true;
        case 2567: SetGender(1); return true;
        case 2568: SetGender(0); return true;
        case 2569: StepBodyForm(-1); return true;
        case 2571: StepBodyForm(1); return true;
        case 2572: StepHairStyle(-1); return true;
        case 2574: StepHairStyle(1); return true;
        case 2581: PickHairStyle(row); return true;
        case 2575: PickFace(row); return true;
        case 2576: PickHairColour(row); return true;
        case 2588: RotatePreview(224); return true;
        case 2589: RotatePreview(32); return true;
        case 2551: OpenMonthList(); return true;
        case 2553: OpenDayList(); return true;
        case 2556: OpenBloodList(); return true;
        case 2557: PickMonth(row); return true;
        case 2558: PickDay(row); return true;
        case 2559: PickBlood(row); return true;
        // The four list ids are consecutive, so the difference is the index 0 to 3 into the
        // profile tables.
        case 2541: case 2542: case 2543: case 2544: PickProfileChoice(defId - 2541, row); return true;
        // False tells the caller that the id is none of creation's commands.
        default: return false;
    }
}
