// The own guild's messages: guild events written to the chat with their changes to the guild
// block, the members and the labels of the player characters (83), the notice (84), the guild
// block (85), the member list (86), an invitation (87) and the server's guild check (90).
#include "client/stage/guild/guild_area.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "client/data/strings/durations.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/stage/party/party_requests.h"
#include "client/stage/net/message_table.h"
#include "client/stage/stage_features.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/class_codes.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/core/clock.h"
#include "engine/util/format_checked.h"

namespace {

// The texts of the guild lines: rank names, an event without a row, an invitation.
constexpr int kRankNameText = 666, kOtherEventText = 550, kInviteText = 643;
// The line buffer of a guild event holds 1023 bytes and its zero.
constexpr size_t kGuildLineBytes = 1023;
// The guild command that refuses an invitation and the one that answers the guild check.
constexpr int kRefuseInviteCommand = 1, kGuildCheckCommand = 17;
// The browsing pages: 0 all guilds, 5 the guilds applied to.
constexpr int kAllGuildsPage = 0, kAppliedPage = 5, kApplyPages = 6;
// The guild id and the browsing page in a guild-application entry.
constexpr size_t kApplyEntryIdAt = 0, kApplyEntryPageAt = 48;
// A stage record's flag: its guild line names the parent stage.
constexpr uint32_t kStageNamesParent = 1u << 2;

// What a guild event's line is formatted with.
enum class GuildLineArgs : uint8_t {
    // The only choice that tests the row's text for 0; such a row writes no line.
    None,
    Name,                // the name of the message
    NameA,               // the name, value a
    RankIndexName,       // the default name of the rank index, the name
    // Takes its stage id from the message's subject and looks it up with GuildStageName.
    StageName,           // the stage's (or its parent's) name; no line without one
    MemberRankNameA,     // the default name of the member's rank, the name, a; no line without a name
    // The seconds are turned into readable text before formatting, so the row's text needs a
    // string argument here and not a number.
    Duration,            // a seconds as a duration
    // The id comes from the message, so the row's own text stays 0 and is not used.
    TextB,               // text b itself, when b is above 0
};
// What a guild event changes.
enum class GuildEffect : uint8_t {
    // LineOnly changes no guild data, yet ApplyEvent refreshes the guild window after it as after
    // the others.
    LineOnly, NewMember, MemberLeaves, MemberRank, NewLeader, Dissolved, GuildValue, RankName, Mark,
    Contribution, Bank, Rename, OverflowWarning, FlagA, FlagB, ApplicationDone,
};
// One event's behaviour as data: ApplyEvent reads args to write the line and effect to change the
// guild, two independent choices. A new event that fits existing ones needs only a row.
struct GuildEventRow {
    uint8_t event;
    int text;  // 0: no line
    GuildLineArgs args;
    GuildEffect effect;
};
// An event that must stay silent needs a row too. Without its row, event 24 would fall back to
// text 574 (550 + 24); with text 0 and no arguments it writes nothing. The arguments of a row must
// match the placeholders of its text.
constexpr GuildEventRow kGuildEvents[] = {
    {1, 672, GuildLineArgs::Name, GuildEffect::NewMember},
    {2, 674, GuildLineArgs::Name, GuildEffect::MemberLeaves},
    {3, 673, GuildLineArgs::Name, GuildEffect::MemberLeaves},
    {4, 675, GuildLineArgs::NameA, GuildEffect::MemberRank},
    {5, 676, GuildLineArgs::NameA, GuildEffect::MemberRank},
    {6, 677, GuildLineArgs::Name, GuildEffect::NewLeader},
    {7, 678, GuildLineArgs::None, GuildEffect::Dissolved},
    {8, 0, GuildLineArgs::None, GuildEffect::GuildValue},
    {9, 679, GuildLineArgs::RankIndexName, GuildEffect::RankName},
    {14, 1756, GuildLineArgs::StageName, GuildEffect::LineOnly},
    {17, 0, GuildLineArgs::None, GuildEffect::Mark},
    {19, 1761, GuildLineArgs::MemberRankNameA, GuildEffect::Contribution},
    {20, 0, GuildLineArgs::None, GuildEffect::Bank},
    {24, 0, GuildLineArgs::None, GuildEffect::LineOnly},
    {25, 2114, GuildLineArgs::Name, GuildEffect::Rename},
    {32, 0, GuildLineArgs::None, GuildEffect::OverflowWarning},
    {116, 688, GuildLineArgs::Duration, GuildEffect::LineOnly},
    {117, 0, GuildLineArgs::None, GuildEffect::FlagA},
    {118, 0, GuildLineArgs::None, GuildEffect::FlagB},
    {119, 0, GuildLineArgs::TextB, GuildEffect::ApplicationDone},
};

// The table is searched from the top, so the first row wins if an event number appears twice.
GuildEventRow GuildEventRowOf(uint8_t event) {
    for (const GuildEventRow& row : kGuildEvents)
        if (row.event == event) return row;
    // An unlisted event still gets a line but changes nothing: event 10, for instance, shows text
    // 560 without arguments.
    return {event, kOtherEventText + event, GuildLineArgs::None, GuildEffect::LineOnly};
}

// Replaces a missing text with an empty one, so the formatter and the callers that pass a text as
// an argument never receive null.
const char* GuildText(int64_t id) {
    const char* text = GetMsgString(id);
    return text ? text : "";
}

// A guild line: the text formatted with the arguments by the checked formatter, written as a
// system line of kind 7.
template <class... Args>
void GuildLine(int64_t textId, const Args&... args) {
    std::string line = FormatCheckedString(GuildText(textId), args...);
    // The limit is counted in bytes and applied after formatting, so long names count towards it
    // as well as the text itself.
    if (line.size() > kGuildLineBytes) line.resize(kGuildLineBytes);
    UiWindowLogic().AddSystemMessage(line.c_str(), kSystemLineKind);
}

// The name of the stage a guild line names: the stage's own, or its parent's when the stage
// says so; null when there is none.
const char* GuildStageName(uint32_t stageId) {
    // Ids above INT32_MAX are refused before the cast, which would otherwise turn them negative
    // for the table lookup. Id 0 means no stage.
    if (stageId == 0 || stageId > uint32_t(INT32_MAX)) return nullptr;
    const StageDefine* stage = datas::GetStageData(int(stageId));
    if (!stage) return nullptr;
    // Both conditions are needed: the flag asks for the parent's name and the id says which stage
    // that is. Only one step up is taken, even if the parent carries the flag itself.
    if (stage->original_domain_id != 0 && (uint32_t(stage->flag) & kStageNamesParent) != 0) {
        stage = datas::GetStageData(stage->original_domain_id);
        if (!stage) return nullptr;
    }
    // A stage that exists without a name gives an empty string, not null, so the caller still
    // writes its line; only a missing stage suppresses it.
    return stage->name ? stage->name : "";
}

}  // namespace

// Refreshes the native window and the script's button together, so handlers that change guild data
// call this one method after their changes.
void GuildArea::UpdateGuildWnd() {
    GetStageUi().UpdateGuildWnd();
    GetLua().CallFunction("UpdateGuildButton");
}

// Writes the guild name and mark into a character object and then redraws its label. The redraw
// comes last because it has to show the new values. A sprite that is not a character is left
// alone.
void GuildArea::SetLabel(CSprite* character, const char* guildName, uint32_t mark) {
    CCharObject* ch = AsCharObjectOf(character);
    if (!ch) return;
    CopyMessageText(ch->guildName, guildName ? guildName : "");
    // Only the low 8 bits of the mark are kept on the character, so 300 would become 44, while the
    // guild block is given the full value.
    ch->guildValue = uint8_t(mark);
    context_.UpdateCrownInfo(character, ScriptOptionOn("ShowCharInfo"));
}

// Removes each trace of the own guild that the client shows: the guild data, the list of
// applications to review, the stored guild name and the own label. An empty name with mark 0 is
// how a player without a guild is labelled.
void GuildArea::LeaveGuild() {
    guild_.Clear();
    context_.Social().DeleteGuildApplyReviewList();
    context_.SetOwnGuildName(std::string());
    SetLabel(context_.OwnCharacter(), "", 0);
}

// Calls visit(sprite, character) for each other player in view until it answers true.
template <class Visit>
void VisitOtherGuildPlayers(GuildArea::Context& context, Visit visit) {
    CSpriteManager* sprites = context.Sprites();
    if (!sprites) return;
    // The handles are collected before the first visit, and each is looked up again when its turn
    // comes. One that no longer yields a character is skipped.
    const std::vector<uint32_t> players = context.PlayersInView();
    for (uint32_t handle : players) {
        CSprite* o = sprites->GetObject(handle);
        CCharObject* ch = AsCharObjectOf(o);
        // The own character is excluded because the callers label it separately or not at all.
        if (!ch || o == context.OwnCharacter() || !o->IsKindOf(class_code::kOtherPlayer)) continue;
        if (visit(o, *ch)) return;
    }
}

// Labels one other player, found by name, and does nothing when that player is not in view.
void GuildArea::SetPlayerGuild(const char* playerName, const char* guildName, uint32_t mark) {
    if (!playerName) return;
    VisitOtherGuildPlayers(context_, [&](CSprite* o, const CCharObject& ch) {
        // The comparison is bounded by the size of the stored name, so it doesn't read beyond that
        // array. Returning true at the match ends the walk, as one player is wanted.
        if (std::strncmp(ch.name, playerName, sizeof ch.name) != 0) return false;
        SetLabel(o, guildName, mark);
        return true;
    });
}

// Gives a new mark to the own character and to the players in view whose guild has this name. An
// empty name is refused, since it would match the players without a guild.
void GuildArea::SetGuildMark(const char* guildName, uint32_t mark) {
    if (!guildName || !*guildName) return;
    // The own character keeps the guild name already on its label; only the mark changes.
    if (CSprite* own = context_.OwnCharacter()) SetLabel(own, AsCharObjectOf(own) ? AsCharObjectOf(own)->guildName : "", mark);
    VisitOtherGuildPlayers(context_, [&](CSprite* o, const CCharObject& ch) {
        if (std::strncmp(ch.guildName, guildName, sizeof ch.guildName) == 0) SetLabel(o, ch.guildName, mark);
        // Returning false keeps the walk going, because several members can be in view at once.
        return false;
    });
}

// Applies one guild event in two steps, first the chat line and then the change. The line must
// come first where it depends on data that the change alters or clears.
void GuildArea::ApplyEvent(const GuildEventRecord& m) {
    const GuildEventRow row = GuildEventRowOf(m.event);
    GuildBlock& block = guild_.block;
    switch (row.args) {
        case GuildLineArgs::None: if (row.text) GuildLine(row.text); break;
        case GuildLineArgs::Name: GuildLine(row.text, m.name); break;
        case GuildLineArgs::NameA: GuildLine(row.text, m.name, m.a); break;
        // The rank's default name is text 666 plus the index, so index 2 reads text 668, followed
        // by the new name from the message.
        case GuildLineArgs::RankIndexName: GuildLine(row.text, GuildText(int64_t(kRankNameText) + m.subject), m.name); break;
        case GuildLineArgs::StageName:
            if (const char* stage = GuildStageName(m.subject)) GuildLine(row.text, stage);
            break;
        case GuildLineArgs::MemberRankNameA:
            if (m.name[0]) {
                auto held = guild_.members.find(m.subject);
                // A member missing from the list gives an empty rank name, and the line is still
                // written with the name and value.
                const char* rank = held != guild_.members.end() ? GuildText(kRankNameText + held->second.rank) : "";
                // The value is shown as signed, so 0xFFFFFFFB appears as -5 and not as a huge
                // number.
                GuildLine(row.text, rank, m.name, int32_t(m.a));
            }
            break;
        case GuildLineArgs::Duration: GuildLine(row.text, FormatDuration(int64_t(m.a))); break;
        case GuildLineArgs::TextB: if (m.b > 0) GuildLine(int64_t(m.b)); break;
    }
    switch (row.effect) {
        case GuildEffect::LineOnly: break;
        // Only the label of a player in view changes. The member list is not extended here; the
        // member list message replaces it as a whole.
        case GuildEffect::NewMember: SetPlayerGuild(m.name, block.name, block.mark); break;
        case GuildEffect::MemberLeaves:
            // Events 2 and 3 share this effect and differ in their text. The subject's id tells
            // whether the own character left, which drops the whole guild, or another member, who
            // is just removed from the list and loses the label.
            if (m.subject == context_.OwnId()) {
                LeaveGuild();
                // The waiting time is set after LeaveGuild, because that clears guild_, where the
                // time is kept.
                guild_.rejoinAt = ClockWallSeconds() + OwnGuild::kRejoinWaitSeconds;
            } else {
                guild_.members.erase(m.subject);
                SetPlayerGuild(m.name, "", 0);
            }
            break;
        case GuildEffect::MemberRank: SetMemberRank(m.subject, uint8_t(m.a)); break;
        case GuildEffect::NewLeader:
            // Two ranks change at once: the subject receives rank 0 and the member in a receives
            // rank 1.
            SetMemberRank(m.subject, 0);
            SetMemberRank(m.a, 1);
            break;
        case GuildEffect::Dissolved: {
            // The name is copied and used on the other players first, since LeaveGuild clears the
            // block it comes from.
            const std::string name = block.name;
            context_.ClearGuildNameOfPlayers(name.c_str());
            LeaveGuild();
            break;
        }
        case GuildEffect::GuildValue: guild_.SetValue(m.a, m.b); break;
        case GuildEffect::RankName: guild_.SetRankName(m.subject, m.name); break;
        case GuildEffect::Mark: {
            // The block takes the mark before the labels do, so a label written later from the
            // block shows the same mark.
            block.mark = m.a;
            const std::string name = block.name;
            SetGuildMark(name.c_str(), m.a);
            break;
        }
        case GuildEffect::Contribution:
            // Two numbers arrive together: b replaces the guild's value, while a is a signed
            // change for the one member, so 0xFFFFFFF6 counts as -10.
            block.value = m.b;
            guild_.ChangeContribution(m.subject, int32_t(m.a));
            break;
        case GuildEffect::Bank:
            block.bank = m.a;
            // The bank has a window of its own, which the common refresh at the end does not name.
            GetStageUi().UpdateBankWnd();
            break;
        case GuildEffect::Rename:
            // The block is renamed first because the stored name and the own label below are both
            // read from it.
            CopyMessageText(block.name, m.name);
            context_.SetOwnGuildName(block.name);
            SetLabel(context_.OwnCharacter(), block.name, block.mark);
            break;
        case GuildEffect::OverflowWarning: GetLua().CallFunction("OnGuildContribOverflowWarning"); break;
        // Only the value 1 switches the flag on; another value switches it off.
        case GuildEffect::FlagA: block.flagA = m.a == 1; break;
        case GuildEffect::FlagB: block.flagB = m.a == 1; break;
        case GuildEffect::ApplicationDone: context_.Social().GuildApplyReviewRemove(m.a); break;
    }
    // Runs after each event, including those that only write a line, so no branch above may return
    // early if the window is to stay current.
    UpdateGuildWnd();
}

void GuildArea::OnGuildInfo(StageMessage message) {
    DecodeThenApply<GuildEventRecord>(message, DecodeMessageFields<GuildEventRecord>,
                                      [this](const GuildEventRecord& m) { ApplyEvent(m); });
}

void GuildArea::OnGuildNotice(StageMessage message) {
    DecodeThenApply<GuildNoticeRecord>(message, DecodeMessageFields<GuildNoticeRecord>, [this](const GuildNoticeRecord& m) {
        guild_.SetNotice(m.notice);
        UpdateGuildWnd();
    });
}

void GuildArea::OnGuildData(StageMessage message) {
    DecodeThenApply<GuildDataRecord>(message, DecodeMessageFields<GuildDataRecord>, [this](const GuildDataRecord& m) {
        // Receiving a guild block means the player belongs to a guild, so the application window
        // and its list are dropped. The application handlers below test for that list and ignore
        // answers that arrive later.
        GetLua().CallFunction("CloseGuildApplyWnd");
        context_.Social().DeleteGuildApplyList();
        const int64_t rejoinAt = guild_.rejoinAt;
        guild_.block = GuildBlock::Decode(std::span<const uint8_t, GuildBlock::kSize>(m.block));
        guild_.rejoinAt = rejoinAt;
        // Ranks the guild has not named get the default texts, rank 0 from text 666, rank 1 from
        // 667 and so on. Names sent by the server are kept.
        for (size_t rank = 0; rank < GuildBlock::kRanks; ++rank)
            if (!guild_.block.rankNames[rank][0]) guild_.SetRankName(rank, GuildText(int64_t(kRankNameText + rank)));
        context_.SetOwnGuildName(guild_.block.name);
        UpdateGuildWnd();
        GetStageUi().QueueQuestNpcMarks();
        // The label is written from the decoded block, so this must follow the decoding above.
        SetLabel(context_.OwnCharacter(), guild_.block.name, guild_.block.mark);
    });
}

void GuildArea::OnGuildMemberList(StageMessage message) {
    DecodeThenApply<GuildMemberListRecord>(message, DecodeGuildMemberList, [this](const GuildMemberListRecord& m) {
        // The list replaces the former one, so members absent from the message disappear.
        guild_.SetMembers(m.records);
        UpdateGuildWnd();
    });
}

void GuildArea::OnGuildInvite(StageMessage message) {
    DecodeThenApply<GuildInviteRecord>(message, DecodeMessageFields<GuildInviteRecord>, [](const GuildInviteRecord& m) {
        // With the script option set, the invitation is refused at once with command 1 and the
        // player sees no bubble.
        if (ScriptOptionOn("NoGuild")) {
            SendGuildCommand(kRefuseInviteCommand, 0, 0, nullptr);
            return;
        }
        // The buffer has one byte more than the longest name kept and starts zeroed, leaving room
        // for the closing zero.
        char guild[GuildBlock::kNameKept + 1] = {};
        CopyMessageText(guild, m.guild);
        GetStageUi().ShowGuildInviteBubble(FormatCheckedString(GuildText(kInviteText), m.inviter, guild).c_str());
    });
}

void GuildArea::OnGuildCheck(StageMessage message) {
    DecodeThenApply<GuildCheckRecord>(message, DecodeMessageFields<GuildCheckRecord>, [](const GuildCheckRecord& m) {
        // The check is answered only when the server asks for it; with 0 nothing is sent.
        if (m.ask != 0) SendGuildCommand(kGuildCheckCommand, 0, 0, nullptr);
    });
}

namespace {
// Reads a word with the lowest byte first: 0x2C, 0x01, 0, 0 gives 300. There is no length test, so
// the entry must hold at least four bytes from the offset, which means 52 bytes for the page at
// 48.
uint32_t ApplyEntryWord(std::span<const uint8_t> entry, size_t at) {
    return uint32_t(entry[at]) | uint32_t(entry[at + 1]) << 8 | uint32_t(entry[at + 2]) << 16 |
           uint32_t(entry[at + 3]) << 24;
}
}  // namespace

void GuildArea::OnGuildApplyList(StageMessage message) {
    DecodeThenApply<GuildApplyListRecord>(message, DecodeGuildApplyList, [this](const GuildApplyListRecord& m) {
        ISocialRecords& social = context_.Social();
        // The records are kept only while an application list exists; otherwise there is nothing
        // to show them in.
        if (social.HasGuildApplyList()) social.GuildApplySetAll(m.records);
    });
}

void GuildArea::OnGuildApplyInfo(StageMessage message) {
    DecodeThenApply<GuildApplyInfoRecord>(message, DecodeMessageFields<GuildApplyInfoRecord>, [this](const GuildApplyInfoRecord& m) {
        // Both the list and the open window are required, so an answer that comes after the window
        // was closed doesn't open the information window.
        if (!context_.Social().HasGuildApplyList() || GetLua().GetGlobalNumber("WND_GUILD_APPLY") == 0) return;
        // The text is copied into a string to provide the closing zero that the script call needs.
        const std::string text(m.text);
        GetLua().CallWith2Strings("OpenLookGuildInfoWnd", m.guild, text.c_str());
    });
}

// Moves a guild between the browsing pages after an application was made or withdrawn, then
// refreshes the list once, after the changes.
void GuildArea::OnGuildApplySearch(StageMessage message) {
    DecodeThenApply<GuildApplyAnswerRecord>(message, DecodeMessageFields<GuildApplyAnswerRecord>, [this](const GuildApplyAnswerRecord& m) {
        ISocialRecords& social = context_.Social();
        if (!social.HasGuildApplyList()) return;
        // A result other than 0 is itself the id of the text to show, and the pages stay as they
        // were.
        if (m.result != 0) {
            GuildLine(int64_t(m.result));
            return;
        }
        const std::span<const uint8_t> entry(m.entry);
        const uint32_t guildId = ApplyEntryWord(entry, kApplyEntryIdAt);
        // An applied guild joins page 5 and leaves page 0 and the page named in its entry; for
        // page 2 that means it is removed from 0 and 2. In the other case it is only taken off
        // page 5.
        if (m.applied) {
            social.GuildApplyAdd(kAppliedPage, entry);
            social.GuildApplyRemove(kAllGuildsPage, guildId);
            // A page outside the six is ignored.
            const uint32_t page = ApplyEntryWord(entry, kApplyEntryPageAt);
            if (page < uint32_t(kApplyPages)) social.GuildApplyRemove(int(page), guildId);
        } else {
            social.GuildApplyRemove(kAppliedPage, guildId);
        }
        social.GuildApplyRefresh();
    });
}

void GuildArea::OnGuildApplyPage(StageMessage message) {
    DecodeThenApply<GuildApplyPageRecord>(message, DecodeGuildApplyPage, [this](const GuildApplyPageRecord& m) {
        ISocialRecords& social = context_.Social();
        // Every entry is kept (the window shows the first 15).
        if (!social.HasGuildApplyList() || m.page >= uint32_t(kApplyPages)) return;
        // The page was compared as unsigned above, so the cast to int receives only 0 to 5.
        social.GuildApplySetPage(int(m.page), m.entries);
    });
}

void GuildArea::OnGuildApplyPageAll(StageMessage message) {
    DecodeThenApply<GuildApplyFoundRecord>(message, DecodeMessageFields<GuildApplyFoundRecord>, [this](const GuildApplyFoundRecord& m) {
        // The single entry found becomes the whole content of page 0, in place of the guilds
        // listed there before.
        if (context_.Social().HasGuildApplyList()) context_.Social().GuildApplySetPage(kAllGuildsPage, m.entry);
    });
}

void GuildArea::OnGuildApplyReview(StageMessage message) {
    DecodeThenApply<GuildApplyReviewRecord>(message, DecodeGuildApplyReview, [this](const GuildApplyReviewRecord& m) {
        ISocialRecords& social = context_.Social();
        if (!social.HasGuildApplyReviewList()) return;
        // The script's page number goes back to 1 before the new records are set, so a page
        // reached in the old list is not carried over to the new one.
        GetLua().SetGlobalInt("WND_GUILD_APPLY_REVIEW_PAGE", 1);
        social.GuildApplyReviewSet(m.records);
    });
}
