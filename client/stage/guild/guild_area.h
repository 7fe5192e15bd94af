// The guild area of the game world: the own guild that messages 83 to 86 keep current (its
// block, members, notice and the rejoin wait), the guild labels of the player characters in view,
// guild invitations (87) and the server's guild check (90).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "client/stage/guild/own_guild.h"
#include "client/stage/net/msg_reader.h"
#include "client/world/objects/sprite.h"

class CSpriteManager;
class ISocialRecords;

class GuildArea {
public:
    // What the guild area reads and does outside itself.
    class Context {
    public:
        virtual ~Context() = default;
        virtual CSpriteManager* Sprites() = 0;
        virtual CSprite* OwnCharacter() = 0;
        virtual uint32_t OwnId() = 0;
        // The player characters in view, in the order they appeared.
        virtual const std::vector<uint32_t>& PlayersInView() = 0;
        // A character's name plate shown again (show: the plates are on) after its guild label
        // changed.
        virtual void UpdateCrownInfo(CSprite* character, bool show) = 0;
        // The other players in view of the guild lose its name and mark.
        virtual void ClearGuildNameOfPlayers(const char* guildName) = 0;
        // The own guild's name as the rest of the stage reads it (empty: no guild).
        virtual void SetOwnGuildName(const std::string& name) = 0;
        virtual ISocialRecords& Social() = 0;
    };

    explicit GuildArea(Context& context) : context_(context) {}

    // The message handlers (stage_messages.def, area Guild).
    void OnGuildInfo(StageMessage message);
    void OnGuildNotice(StageMessage message);
    void OnGuildData(StageMessage message);
    void OnGuildMemberList(StageMessage message);
    void OnGuildInvite(StageMessage message);
    void OnGuildCheck(StageMessage message);
    // The guild-application messages, passed to the application lists (each does nothing while
    // its list does not exist).
    void OnGuildApplyList(StageMessage message);
    void OnGuildApplyInfo(StageMessage message);
    void OnGuildApplySearch(StageMessage message);
    void OnGuildApplyPage(StageMessage message);
    void OnGuildApplyPageAll(StageMessage message);
    void OnGuildApplyReview(StageMessage message);

    const OwnGuild& Guild() const { return guild_; }
    OwnGuild& Guild() { return guild_; }

    // The own character leaves the guild: block, notice and members emptied, the review list
    // deleted, the own label emptied.
    void LeaveGuild();
    // The rank byte of a held member; nothing when absent.
    void SetMemberRank(uint32_t memberId, uint8_t rank) { guild_.SetMemberRank(memberId, rank); }
    // The first other player character in view with that name gets the guild name and mark.
    void SetPlayerGuild(const char* playerName, const char* guildName, uint32_t mark);
    // The own character and every other player character of the guild get the mark (nothing for
    // an empty name).
    void SetGuildMark(const char* guildName, uint32_t mark);
    // The guild window and the Lua function UpdateGuildButton.
    void UpdateGuildWnd();

private:
    void ApplyEvent(const GuildEventRecord& m);
    // A character's label set and its plate refreshed.
    void SetLabel(CSprite* character, const char* guildName, uint32_t mark);

    Context& context_;
    OwnGuild guild_;
};
