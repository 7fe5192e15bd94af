// The own pet's windows and rows: the pet information window (WND_PET_INFO) with its live values,
// stat colours, stars and picture; the resurrection window (WND_PET_RESURRECT) with the dead pets
// and their prices, and the choice window (943) that confirms a resurrection; the pet suit; the
// pet commands and the answer to the pet-aspect question.
#pragma once
#include <cstdint>
#include <vector>

#include "client/ui/lua/lua_bind.h"
#include "client/ui/wnd/wnd_handle.h"

class CStageProc;
class CWndBase;
class CWndList;

namespace pets {

// ---- the "game" rows ----
// The pet command (out-id 62). Commands 4 to 6 answer the pet-aspect question: with the pet's
// object, answer a = command - 4, or, while a question is pending and its record exists, 0 for
// a positive record value of that answer, 2 for a negative and 1 for zero; head icon 699 + a
// shows over the pet for 3000 ms and the question is no longer pending.
void PetCommand(LuaInt command);
// The pet is renamed through the name edit of the pet window; the row does nothing.
void SetPetName();
int32_t GetPetHp();
int32_t GetPetMaxHp();
double GetPetExp();
void CastOnPet();
void UpdatePetMagicState();
// The suit choice 0 to 3 stored in the suit module and sent (out-id 350); another does nothing.
void UpdatePetEquipSuit(LuaInt suit);
LuaTop ClickPetSuitList(LuaNum list);

// ---- the resurrection ----
// The price of a pet's resurrection by its level: the band (level - 1) / 5, 0 below and at most
// 19, of the price table.
int32_t PetResurrectValueByLevel(int32_t level);
// The own slots holding a dead pet (a pet item whose life is 0 or less): the carried items 20 to
// 69 first (the rented part 60 to 69 among them), then the bag 70 to 169.
std::vector<int32_t> DeadPetSlots(const CStageProc& proc);
// Out-id 74 with every dead pet (count 0 when there is none); with the pet of the selected row
// of list 2964 of WND_PET_RESURRECT (nothing without a selection).
void ResurrectAllPets();
void ResurrectSelectedPet();
// List 2964 refilled: one row per dead pet (its name, its record's icon, the row's value its
// slot, the second cell its price), row 0 selected.
void UpdatePetResurrectList();
// The choice window 943 as a child of the source's window (notify: the window-event table),
// centred over it, its value the choice; 0 when it could not be made.
WndHandle OpenCenteredChildWnd(CWndBase* source, uint8_t value);
// The choice window's buttons (945 and 946 inside window 943): by the window's choice, 1 every
// dead pet and 0 the selected row are resurrected, then the window closes; the other only closes.
void ConfirmChoice(CWndBase* button);
void CancelChoice(CWndBase* button);

// ---- the pet information window ----
// "CreatePetInfoWnd", then the name, the live level, bars and stats, the enabled state, the skill
// icons, the stars, the stat colours and the picture.
void InitPetInfoWnd();
// The open pet information window filled again (the summoned pet's states or look changed); a
// closed one is not opened.
void UpdatePetWnd();
// The pet information window's controls from the pet (the body of both above).
void FillPetInfoWnd();
// Control 926 enabled exactly while the pet's life and its maximum are both not 0.
void UpdatePetInfoEnable();
// Each stat control 904 + i: colour 21001 below its base, 21002 above, 103 equal; while the bonus
// value is above 0, controls 913, 915, 917 and 919 take 21002.
void ColourPetStats(CWndBase* window);
// Control 887: the pet's NPC kind icon (11595 to 11600) when it has an NPC id, else its Pet
// record's picture.
void UpdatePetPicture();
// The star controls: 16002 shows icon 319 + stars / 10 (hidden for 0), the first stars % 10 of
// 16003 to 16011 are shown.
void ShowPetStars(CWndBase* window, uint32_t stars);
// The pet information window's stars from the summoned pet's star value: every star control
// hidden first, none shown without a summoned pet.
void UpdatePetInfoIcons();

// ---- the suit ----
// Four rows with texts 3454 to 3457 and row values 0 to 3.
void FillPetSuitList(CWndList* list);
void SetPetEquipSuit(int choice);
// Out-id 350 with the suit module's stored choice (the own pet came into view).
void SendPetEquipSuit();

}  // namespace pets
