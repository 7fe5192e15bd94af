// The stage's window-event bindings as data.
#include "client/ui_logic/binding/binding_table.h"

#include <set>
#include <string>

#include "client/ui_logic/commands/command_members.h"
#include "client/ui_logic/tooltips/tooltip_members.h"
#include "engine/util/client_utils.h"

namespace {

// Kinds: 1 OnCommand, 2 OnEditInput, 5 OnTooltip, 9 OnCommandEx, 13 OnFocus, 19 OnEnter. Two rows
// are replaced by later ones: OnTooltip of 12527 ends on TipItemSlot (the range 12502-12551),
// OnCommand of 545 to 547 on OnSkillSlotClick; 548 and 549 keep OnSkillClassSelect.
constexpr WindowBindingRow kRows[] = {
    {5, 12129, 12129, "TipSecondPassword", &TipSecondPassword},
    {5, 25247, 25247, "TipFixedText3998", &TipFixedText3998},
    {5, 358, 371, "TipCharStat", &TipCharStat},
    {5, 853, 853, "TipLabelledCount", &TipLabelledCount},
    {5, 159, 159, "TipExp", &TipExp},
    {5, 330, 335, "TipGaugePair", &TipGaugePair},
    {5, 27665, 27665, "TipGaugePair", &TipGaugePair},
    {5, 27668, 27668, "TipGaugePair", &TipGaugePair},
    {5, 27671, 27671, "TipGaugePair", &TipGaugePair},
    {1, 108, 111, "OnChatTabClick", &OnChatTabClick},
    {2, 103, 103, "OnChatSend", &OnChatSend},
    {2, 136, 136, "OnChatSend", &OnChatSend},
    {2, 145, 145, "OnChatSend", &OnChatSend},
    {2, 153, 153, "OnChatSend", &OnChatSend},
    {19, 103, 103, "OnChatHistoryKey", &OnChatHistoryKey},
    {19, 136, 136, "OnChatHistoryKey", &OnChatHistoryKey},
    {19, 145, 145, "OnChatHistoryKey", &OnChatHistoryKey},
    {19, 153, 153, "OnChatHistoryKey", &OnChatHistoryKey},
    {13, 376, 376, "OnNicknameFocus", &OnNicknameFocus},
    {13, 881, 881, "OnPetNameFocus", &OnPetNameFocus},
    {5, 3035, 3035, "TipLabelledPair", &TipLabelledPair},
    {5, 12527, 12527, "TipLabelledPair", &TipLabelledPair},
    {5, 12502, 12551, "TipItemSlot", &TipItemSlot},
    {5, 12542, 12551, "TipItemSlot", &TipItemSlot},
    {5, 3151, 3200, "TipItemSlot", &TipItemSlot},
    {5, 3801, 3900, "TipItemSlot", &TipItemSlot},
    {5, 3901, 3913, "TipEquipSlot", &TipEquipSlot},
    {5, 16110, 16118, "TipKindLevelSlot", &TipKindLevelSlot},
    {5, 50101, 50110, "TipModuleText", &TipModuleText},
    {5, 50021, 50028, "TipModuleText", &TipModuleText},
    {5, 50251, 50270, "TipModuleText", &TipModuleText},
    {5, 50072, 50072, "TipModuleSummary", &TipModuleSummary},
    {5, 50401, 50450, "TipModuleText", &TipModuleText},
    {5, 50201, 50209, "TipModuleText", &TipModuleText},
    {5, 16026, 16026, "TipEquipSlot", &TipEquipSlot},
    {5, 18001, 18040, "TipSuitSlot", &TipSuitSlot},
    {5, 2016, 2023, "TipCostumeSlot", &TipCostumeSlot},
    {5, 2471, 2481, "TipViewedEquipSlot", &TipViewedEquipSlot},
    {5, 14800, 14999, "TipItemSlot", &TipItemSlot},
    {5, 27100, 27199, "TipItemSlot", &TipItemSlot},
    {5, 27016, 27016, "TipItemSlot", &TipItemSlot},
    {5, 27210, 27219, "TipItemSlot", &TipItemSlot},
    {5, 27240, 27249, "TipItemSlot", &TipItemSlot},
    {5, 2101, 2215, "TipItemSlot", &TipItemSlot},
    {5, 2216, 2260, "TipItemSlot", &TipItemSlot},
    {5, 24854, 25120, "TipItemSlot", &TipItemSlot},
    {5, 484, 489, "TipRewardItem", &TipRewardItem},
    {5, 28010, 28010, "TipDiceItem", &TipDiceItem},
    {5, 28011, 28011, "TipDiceItem", &TipDiceItem},
    {5, 390, 414, "TipMagicIcon", &TipMagicIcon},
    {5, 12404, 12404, "TipListItemIdEx", &TipListItemIdEx},
    {5, 12602, 12602, "TipListItemIdEx", &TipListItemIdEx},
    {5, 12233, 12233, "TipCostumeDuration", &TipCostumeDuration},
    {5, 13411, 13411, "TipListItemId", &TipListItemId},
    {5, 13452, 13452, "TipListItemId", &TipListItemId},
    {5, 13571, 13571, "TipListItemId", &TipListItemId},
    {5, 13602, 13602, "TipListItemId", &TipListItemId},
    {5, 3089, 3089, "TipListItemId", &TipListItemId},
    {5, 3661, 3661, "TipListItemId", &TipListItemId},
    {5, 3671, 3671, "TipListItemId", &TipListItemId},
    {5, 13431, 13431, "TipListBagSerial", &TipListBagSerial},
    {5, 13462, 13462, "TipListBagSerial", &TipListBagSerial},
    {5, 3082, 3082, "TipListBagSerial", &TipListBagSerial},
    {5, 2485, 2485, "TipListRewardItem", &TipListRewardItem},
    {5, 2496, 2496, "TipListRewardItem", &TipListRewardItem},
    {5, 13561, 13561, "TipListStoredItem", &TipListStoredItem},
    {5, 13592, 13592, "TipListStoredItem", &TipListStoredItem},
    {5, 3755, 3762, "TipItemObject", &TipItemObject},
    {5, 3763, 3770, "TipItemObject", &TipItemObject},
    {5, 2823, 2823, "TipMakeProduct", &TipMakeProduct},
    {5, 2841, 2841, "TipMakeProduct", &TipMakeProduct},
    {5, 2842, 2842, "TipMakeProduct", &TipMakeProduct},
    {5, 2824, 2828, "TipValueItemC", &TipValueItemC},
    {5, 27681, 27689, "TipSkill", &TipSkill},
    {5, 12153, 12164, "TipSkill", &TipSkill},
    {5, 27672, 27680, "TipSkill", &TipSkill},
    {5, 12203, 12214, "TipSkill", &TipSkill},
    {5, 13323, 13328, "TipSkill", &TipSkill},
    {5, 478, 478, "TipMakeOrMagic", &TipMakeOrMagic},
    {5, 12172, 12172, "TipMakeOrMagic", &TipMakeOrMagic},
    {5, 12173, 12173, "TipMakeOrMagic", &TipMakeOrMagic},
    {5, 12713, 12716, "TipMagicValue", &TipMagicValue},
    {5, 211, 222, "TipQuickCommand", &TipQuickCommand},
    {5, 3017, 3017, "TipEmoteListRow", &TipEmoteListRow},
    {5, 3003, 3006, "TipQuickEmote", &TipQuickEmote},
    {1, 13302, 13321, "OnSkillPresetClick", &OnSkillPresetClick},
    {1, 545, 549, "OnSkillClassSelect", &OnSkillClassSelect},
    {1, 536, 536, "OnSkillSlotAdd", &OnSkillSlotAdd},
    {1, 537, 537, "OnSkillSlotRemove", &OnSkillSlotRemove},
    {1, 539, 547, "OnSkillSlotClick", &OnSkillSlotClick},
    {1, 13352, 13352, "OnSkillPresetOpen", &OnSkillPresetOpen},
    {1, 13372, 13372, "OnSkillPresetConfirm", &OnSkillPresetConfirm},
    {1, 13354, 13354, "OnCloseParentWnd", &OnCloseParentWnd},
    {1, 510, 510, "OnTargetCommand", &OnTargetCommand},
    {1, 521, 521, "OnTargetCommand", &OnTargetCommand},
    {9, 510, 510, "OnTargetMagic", &OnTargetMagic},
    {9, 521, 521, "OnTargetMagic", &OnTargetMagic},
    {5, 2917, 2917, "TipListRowText", &TipListRowText},
    {5, 1242, 1242, "TipChatRoomMember", &TipChatRoomMember},
    {5, 2330, 2330, "TipFriendListRow", &TipFriendListRow},
    {1, 179, 179, "OnSelfMagicClick", &OnSelfMagicClick},
    {5, 884, 886, "TipTwoBigValues", &TipTwoBigValues},
    {5, 923, 923, "TipText936", &TipText936},
    {5, 924, 924, "TipText937", &TipText937},
    {5, 925, 925, "TipText938", &TipText938},
    {5, 920, 922, "TipStoredMagic", &TipStoredMagic},
    {5, 2964, 2964, "TipListItemObject", &TipListItemObject},
    {1, 2968, 2968, "OnChoiceOpen0", &OnChoiceOpen0},
    {1, 2969, 2969, "OnChoiceOpen1", &OnChoiceOpen1},
    {1, 945, 945, "OnChoiceConfirm", &OnChoiceConfirm},
    {1, 946, 946, "OnChoiceCancel", &OnChoiceCancel},
    {5, 621, 621, "TipListRow1762", &TipListRow1762},
    {5, 904, 919, "TipPetStat", &TipPetStat},
    {1, 948, 948, "OnTargetCommand", &OnTargetCommand},
    {9, 948, 948, "OnTargetMagic", &OnTargetMagic},
    {1, 956, 956, "OnValueSubmit", &OnValueSubmit},
    {5, 966, 968, "TipAutoPlaySkill", &TipAutoPlaySkill},
    {5, 10045, 10045, "TipAutoPlaySkill", &TipAutoPlaySkill},
    {5, 10046, 10046, "TipAutoPlaySkill", &TipAutoPlaySkill},
    {5, 10050, 10050, "TipAutoPlaySkill", &TipAutoPlaySkill},
    {5, 10053, 10053, "TipAutoPlaySkill", &TipAutoPlaySkill},
    {5, 2459, 2459, "TipAutoSupportSkill", &TipAutoSupportSkill},
    {5, 0, 0, "TipAssistListRow", &TipAssistListRow, "ASSIST_LIST_RES_ID"},
    {5, 10070, 10070, "TipBackTownItem", &TipBackTownItem},
    {1, 12176, 12176, "OnNetCommandConfirm", &OnNetCommandConfirm},
    {1, 12962, 12962, "OnUseItemConfirm", &OnUseItemConfirm},
    {5, 27057, 27057, "TipFurnitureRow", &TipFurnitureRow},
    {5, 27028, 27028, "TipIndexedText", &TipIndexedText},
    {5, 27322, 27322, "TipFurnitureCount", &TipFurnitureCount},
    {5, 27303, 27307, "TipFurnitureSlot", &TipFurnitureSlot},
    {5, 15004, 15007, "TipFuseSlot", &TipFuseSlot},
    {5, 15008, 15008, "TipFuseResult", &TipFuseResult},
    {5, 28169, 28169, "TipQuestListRow", &TipQuestListRow},
    {5, 28240, 28240, "TipCollectionItem", &TipCollectionItem},
    {5, 25193, 25193, "TipListItemId", &TipListItemId},
    {5, 19111, 19160, "TipItemSlot", &TipItemSlot},
    {5, 19016, 19016, "TipSlot691", &TipSlot691},
    {5, 16903, 16903, "TipComposedText", &TipComposedText},
    {5, 16910, 16919, "TipValueItemB", &TipValueItemB},
    {5, 16922, 16922, "TipToggleText", &TipToggleText},
    {5, 3244, 3248, "TipValueItem", &TipValueItem},
    {5, 16518, 16518, "TipValueItem", &TipValueItem},
    {5, 16519, 16519, "TipValueItem", &TipValueItem},
    {5, 16535, 16535, "TipValueItem", &TipValueItem},
    {5, 16536, 16536, "TipValueItem", &TipValueItem},
    {1, 557, 557, "OnStageMapClick", &OnStageMapClick},
    {5, 16809, 16809, "TipItem82050", &TipItem82050},
    {5, 16140, 16147, "TipValueItem", &TipValueItem},
};

// The names already reported, shared by NotBuiltMember, which adds to them, and
// ForgetNotBuiltMemberTraces, which empties them. The set is created on first use, so a report
// made during static initialisation elsewhere still finds it constructed. It stores string copies,
// so a caller's buffer need not outlive the call.
std::set<std::string>& TracedNames() {
    static std::set<std::string> names;
    return names;
}

}  // namespace

// The span points straight at the constant table, which lives as long as the program, so it may be
// kept and needs no release. The rows come in table order, and that order carries meaning:
// ApplyWindowBindings works from front to back, so whoever filters or copies the rows has to
// preserve their sequence.
std::span<const WindowBindingRow> WindowBindingRows() { return kRows; }

// Writes the rows into the handler table, each under its event kind. The rows are a parameter, so
// a caller can apply the full set from WindowBindingRows or a part of it. idOfGlobal turns the
// name of a script global into a control id; it may be null, in which case rows that depend on
// such a global are passed over and the rest are bound as usual.
void ApplyWindowBindings(CWndHandler& table, std::span<const WindowBindingRow> rows,
                         uint32_t (*idOfGlobal)(const char* global)) {
    // Strictly first to last, because where two rows cover the same kind and id the later one has
    // to win. Moving a wide range below a narrower one of the same kind would take over the narrow
    // row's ids. Rows of different kinds do not compete: 510 appears under kind 1 with
    // OnTargetCommand and under kind 9 with OnTargetMagic, and both stay in force.
    for (const WindowBindingRow& row : rows) {
        // A row without a global name carries its ids itself, with both ends included: 108 to 111
        // covers four controls, and a single control has first equal to last. For a row that names
        // a global, first and last are ignored, so the 0, 0 in the ASSIST_LIST_RES_ID row is only
        // filler and never binds id 0.
        if (!row.idGlobal) {
            table.BindRange(row.kind, row.first, row.last, row.member);
        } else if (const uint32_t id = idOfGlobal ? idOfGlobal(row.idGlobal) : 0) {
            // Reached only with a nonzero id, since 0 stands for a global that gave no id. The
            // global is read once, at this moment: the script that sets it must have run before
            // the bindings are applied, and a later change of its value does not move the binding.
            // A skipped row is not retried here; the rows would have to be applied again.
            table.Bind(row.kind, id, row.member);
        }
    }
}

// The reverse lookup, from a member pointer to its printable name. It searches the built-in table,
// not the rows last given to ApplyWindowBindings, so a member bound only through a caller's own
// rows has no name here. The result is a string literal that the caller must not free, or null
// when no row matches, so it has to be tested before it is printed.
const char* WindowMemberName(WindowMember member) {
    // Stopping at the first match is enough because every row that repeats a member also repeats
    // its name: TipItemSlot stands in many rows and is found at the range 12502 to 12551. A new
    // row must keep name and member paired in the same way, or the answer would depend on the row
    // order.
    for (const WindowBindingRow& row : kRows)
        if (row.member == member) return row.name;
    return nullptr;
}

// Reports a member once, however often its event fires, so that an event raised again and again,
// such as a tooltip, does not flood the trace. The name must not be null, because a std::string is
// built from it.
void NotBuiltMember(const char* name) {
    // insert does the test and the marking in one step: its second value is false when the name
    // was already there. Names are compared by their characters, so equal texts at different
    // addresses count as one.
    if (!TracedNames().insert(name).second) return;
    TraceRecord("NotBuiltMember", name);
    DebugPrintMonitor("member not built yet: %s\n", name);
}

// After this each name is reported afresh on its next call, to the trace record and the debug
// monitor alike. Bindings are not affected.
void ForgetNotBuiltMemberTraces() { TracedNames().clear(); }
