// The pet, skill, auto-assist and pet-equipment lists: pets with a value text, skills with their
// experience bars, the auto-assist entries with their four switches (kept by SetEntry and
// refreshed from the own character's bag and magic checks), items with a quantity chosen with
// the arrow keys, and the slot effects of the pet equipment.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/wnd/wnd_list.h"

class CIconShape;

struct PetListRow {
    int32_t petId = 0;
    int32_t value = 0;  // shown with text 959
};

struct SkillListRow {
    int32_t id = 0;
    int32_t level = 0;
    uint32_t exp = 0;
    uint32_t expMax = 0;
};

struct AssistRow {
    int32_t kind = 0;  // 1 skill, 2 item
    int32_t id = 0;
    int32_t count = 0;
    int32_t flags = 0;  // switches in bits 0, 4, 8 and 12
    uint8_t disabled = 0;
};

struct EPAchieveRow {
    int32_t effectId = 0;
    uint8_t reached = 0;
};

// The filled width of a skill bar (experience x 89 / maximum in 64 bits; 0 for a maximum of 0)
// and its percentage text ("%6.2f%%" of the single-precision ratio; "  0.00%" for a maximum of 0).
int64_t SkillBarWidth(uint32_t exp, uint32_t expMax);
std::string SkillPercentText(uint32_t exp, uint32_t expMax);
// The string-table text of a pet-inlay attribute code.
int GetPetInlayAttrTextId(int code);
// The two texts of a slot effect; false (both empty) for an effect id outside 1..entries or
// not found.
bool FormatPetSlotEffect(int effectId, std::string* slotText, std::string* effectsText);

class CWndPetList : public CWndList {
public:
    ~CWndPetList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};

class CWndSkillList : public CWndList {
public:
    static constexpr int kBarIcon = 330;
    ~CWndSkillList() override;
    void PostCreate() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
    std::unique_ptr<CIconShape> barIcon;
};

class CWndSkillList2 : public CWndList {
public:
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};

class CWndAssistList : public CWndList {
public:
    static constexpr int kSwitchIcons[4] = {14211, 14212, 14213, 14214};
    static constexpr int kMarkIcon = 2383;
    CWndAssistList();
    ~CWndAssistList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
    // Sets the entry of (kind, id): index -1 finds its row or appends one, an index names a row.
    // The given or found index, -1 when a row was appended, -2 when refused (nothing changed).
    int SetEntry(int kind, int id, int flags, int index);
    int FindEntry(int kind, int id) const;
    void Refresh();
    void DrawSwitchIcon(int x, int y, int n, bool on, bool disabled);

    char labels[4][64] = {};
};

class CWndEquipPetUseList : public CWndSaleRowList {
public:
    bool Navigate(int code, int notify, int direct) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};

class CWndEquipPetUseCList : public CWndSaleRowList {
public:
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};

class CWndEPNewAchieveList : public CWndList {
public:
    ~CWndEPNewAchieveList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};

// The chosen quantity of the first selected row of a pet-equipment item list; 0 for any other.
int32_t GetSelItemUserData(const CWndList& list);
