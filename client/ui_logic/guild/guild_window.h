// The guild window WND_GUILD: its four pages (the notice, the guild's information with its logo,
// territory and ranks, the members, the contributions) refreshed from the own guild the stage
// keeps, the guild logo of the guild and guild-versus-guild windows, and the lookups the guild
// rows share (the own and the selected member, a rank's permission word).
#pragma once
#include <cstdint>
#include <string>

class CStageProc;
class CWndBase;
class CWndList;
class OwnGuild;
struct GuildMember;
struct GuildMemberRow;

namespace guild_window {

// Panels of the four pages and their controls.
inline constexpr int kNoticePanel = 579, kInfoPanel = 580, kMemberPanel = 581, kContribPanel = 693;
inline constexpr int kNoticeText = 583, kNoticeButton = 25232;
inline constexpr int kRankNameFirst = 598, kPermissionTickFirst = 602, kLogo = 610, kShowOffline = 612;
inline constexpr int kGuildNameText = 654, kSecondText = 655, kLevelText = 656, kTotalText = 657;
inline constexpr int kMemberCountText = 658, kThirdText = 659, kTerritoryText = 660;
inline constexpr int kOwnContribution = 710, kOptionTickA = 712, kOptionTickB = 714;
inline constexpr int kMemberList = 621;
inline constexpr int kContribList = 695, kContribOnlyTick = 697, kContribCount = 698, kContribSpin = 699;
inline constexpr int kContribSum = 701, kContribButton = 702, kContribOwn = 708;
// The logo control of the guild-versus-guild windows.
inline constexpr int kWindowLogo = 25171;
inline constexpr int kDefaultLogoIcon = 801, kLogoIconBase = 800;
inline constexpr int kNoTerritoryText = 1787, kDaysText = 649, kTodayText = 680, kRankNameTexts = 666;
inline constexpr int kHighLevelContribText = 1769;
inline constexpr int kContribLevelLimit = 10;

// A member record as the window reads it (53 bytes as message 86 sends them): the id at 0, the
// name from 4 (33 bytes), the days since the last login (signed) at 37, the class at 41, the
// rank at 42, the online flag at 43 and the contribution at 44.
struct MemberView {
    uint32_t id = 0;
    std::string name;
    int32_t days = 0;
    uint8_t cls = 0, rank = 0, online = 0;
    uint32_t contribution = 0;
};
MemberView ViewOf(const GuildMember& member);

// The block's fields the window reads beside those the stage names: the guild id at 0, the level
// at 8 and a second text at 44 (33 bytes); rank k's permission word is guild value k.
uint32_t GuildId(const OwnGuild& guild);
int32_t GuildLevel(const OwnGuild& guild);
std::string SecondText(const OwnGuild& guild);
// 0 for a rank outside 0 to 3 (no word is read).
uint32_t RankPermission(const OwnGuild& guild, uint64_t rank);
// The name of rank 0 to 3 ("" outside).
std::string RankName(const OwnGuild& guild, uint64_t rank);

// Members a guild of the level holds.
int GuildMemberLimit(int32_t level);
// The member rows' order by key: 0 the days, 1 the names by byte, 2 the class, 3 the rank; the
// sign of a - b; 0 for another key.
int CompareGuildMembers(const GuildMemberRow& a, const GuildMemberRow& b, int key);

// The own member record and the member of the member list's selected row (null when the row's
// member left, or without a selection or the window).
const GuildMember* OwnMember(CStageProc& proc);
const GuildMember* SelectedMember(CStageProc& proc);
// The contribution list of the open window (null without it).
CWndList* ContribList(CStageProc& proc);

void InitGuildWnd(CStageProc& proc);
void UpdateGuildWnd(CStageProc& proc);
void UpdateGuildContribList(CStageProc& proc);
void UpdateContribTotal(CStageProc& proc, CWndBase* window, int32_t count);
void SetContribNum(CStageProc& proc, int32_t amount);
// The own guild's logo in a window's control: the logo icon, else the picture of the guild's
// name loaded and asked for (a name that is no safe file name loads and asks for nothing).
void ShowGuildLogo(CStageProc& proc, uint32_t window, int control = kWindowLogo);

}  // namespace guild_window
