// The tooltips of the emotes (the quick emotes, the emote list), of the friend tree's rows and of
// the achievement window's condition list. Each reads its record when the tooltip is shown; a row
// without a record clears the tooltip.
#include "client/ui_logic/tooltips/tooltip_members.h"

#include <array>
#include <cstring>
#include <variant>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/achievement_tables.h"
#include "client/data/tables/quest_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/make_lists.h"
#include "client/ui/game_controls/ranking_lists.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui_logic/text/text_formatters.h"
#include "engine/util/format_checked.h"

namespace {

// The emotes' names are texts of the string table: text kEmoteNameTexts + the emote index, for
// the 66 emote indexes. The emote table gives an emote its icon, motion, picture and voice but no
// name, so this base is this program's own choice; the content's string tables hold the names
// (the demo's English and Big5 tables name the emotes of its emote window).
constexpr int kEmoteNameTexts = 105500;
constexpr int kEmotes = 66;
constexpr int kFirstQuickEmoteControl = 3003, kQuickEmotes = 4;

// The achievement condition rows: kind 19 names a quest (the first rule value); its tooltip shows
// three of the quest's texts after the labels 2875, 2876 and 2877.
constexpr int kQuestConditionKind = 19;
constexpr int kQuestLabelTexts[] = {2875, 2876, 2877};

const char* Text(int64_t id) {
    const char* text = GetMsgString(id);
    return text ? text : "";
}

void ClearTip(CWndBase* wnd) { wnd->SetTooltipText(""); }

// The row p1 of the list or tree under the tooltip; null for a negative row, a row that is not
// there or a window that is no list.
const ListItem* RowOf(CWndBase* wnd, uint32_t row) {
    auto* list = dynamic_cast<CWndList*>(wnd);
    return list && static_cast<int32_t>(row) >= 0 ? list->GetItem(static_cast<int>(row)) : nullptr;
}

uint32_t WordAt(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// What the friend tooltip shows, read from the friend record's two blocks as the server sends
// them. The profile block (41 bytes: ten 32-bit values and a byte) and the detail block (11
// bytes: two 32-bit values, a 16-bit value and a byte) have no field names of their own, so the
// places are this program's own choice:
// - profile bytes 0 to 7 are the profile block's first two 32-bit values taken as bytes (byte 0
//   the sex, byte 5 the title, byte 6 the class id, byte 7 the rank);
// - the profile's 32-bit value is the profile block's third 32-bit value (little-endian);
// - the profile's text is the record's info text (the only text the record holds besides its
//   names);
// - the birthday word is the detail block's first 32-bit value: its bytes month - 1, day - 1
//   and the blood type.
FriendProfile ProfileOfFriend(const UiFriend& f, uint32_t* birthday) {
    FriendProfile profile;
    std::memcpy(profile.bytes.data(), f.profileValues.data(), profile.bytes.size());
    profile.value = WordAt(f.profileValues.data() + 8);
    profile.text = f.secondName ? f.secondName : "";
    *birthday = WordAt(f.profileDetails.data());
    return profile;
}

}  // namespace

std::string EmoteNameText(int emote) { return emote >= 0 && emote < kEmotes ? Text(kEmoteNameTexts + emote) : ""; }

// ---- emotes ----

// Quick emote n (control 3003 + n, n 0 to 3): the emote's name; empty when the slot is empty.
void TipQuickEmote(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const int slot = wnd->definitionId - kFirstQuickEmoteControl;
    if (slot < 0 || slot >= kQuickEmotes) return;
    wnd->SetTooltipText(EmoteNameText(proc.progression().GetQuickEmote(slot)).c_str());
}

// The emote list: the name of the row's emote (the row's script number).
void TipEmoteListRow(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const ListItem* row = RowOf(wnd, p1);
    if (!row) {
        ClearTip(wnd);
        return;
    }
    wnd->SetTooltipText(EmoteNameText(static_cast<int32_t>(row->appValue)).c_str());
}

// ---- the friend tree ----

// A friend's row: the friend's profile (text 3948) while the friend is online; a group heading,
// a friend the list no longer holds and an offline friend clear the tooltip.
void TipFriendListRow(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const ListItem* row = dynamic_cast<CWndItemTree*>(wnd) ? RowOf(wnd, p1) : nullptr;
    const auto* data = row ? static_cast<const FriendTreeRow*>(row->data) : nullptr;
    const auto* member = data ? std::get_if<FriendMemberRow>(data) : nullptr;
    UiSocialServices* social = GetUiService<UiSocialServices>();
    UiFriend found;
    if (!member || !social || !social->FindFriend(member->serial, &found) || found.status == kUiFriendOffline) {
        ClearTip(wnd);
        return;
    }
    uint32_t birthday = 0;
    const FriendProfile profile = ProfileOfFriend(found, &birthday);
    FormatFriendProfile(wnd, profile, birthday);
}

// ---- the achievement conditions ----

// A condition row {met, achievement}: a quest condition (kind 19) shows the quest's description,
// giver and reward, each after its label (texts 2875, 2876, 2877); any other condition shows its
// achievement's description with "%1" to "%9" replaced by its nine rule values. A row without a
// record, or a quest condition whose quest has none, clears the tooltip.
void TipQuestListRow(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    auto* list = dynamic_cast<CWndAchCondList*>(wnd);
    const auto* row = list && static_cast<int32_t>(p1) >= 0 ? static_cast<const AchCondRow*>(list->GetItemData(static_cast<int>(p1))) : nullptr;
    const AchievementDefine* record = row ? datas::GetAchievementData(row->achievementId) : nullptr;
    if (!record) {
        ClearTip(wnd);
        return;
    }
    if (record->rule_type != kQuestConditionKind) {
        std::array<int32_t, 9> numbers{};
        for (size_t k = 0; k < numbers.size(); ++k) numbers[k] = record->rule_param[k];
        wnd->SetTooltipText(FillTemplateNumbers(record->description ? record->description : "", numbers).c_str());
        return;
    }
    const QuestDefine* quest = datas::GetQuestData(record->rule_param[0]);
    if (!quest) {
        ClearTip(wnd);
        return;
    }
    const char* texts[] = {quest->foreword, quest->begin, quest->afterword};
    ClearTip(wnd);
    for (size_t k = 0; k < std::size(texts); ++k)
        wnd->AddTooltipLine(FormatCheckedString("%s%s", Text(kQuestLabelTexts[k]), texts[k] ? texts[k] : "").c_str());
}
