// The auto-play natives of the party and the pet: the party list as the natives read it,
// invitations sent, accepted and declined, the pet's question and the party item.
#include "client/world/script/autoplay_shared.h"

#include <cstring>
#include <vector>

#include "client/world/links/world_links.h"
#include "client/world/map/stage.h"
#include "client/world/objects/placed_objects.h"
#include "client/world/script/world_natives.h"

namespace autoplay {

// ---- The party list ----

// The party list: the members' names.
int PartyCount() {
    StageLink* stage = GetStageLink();
    return stage ? static_cast<int>(stage->PartyMembers().size()) : 0;
}
bool InParty(const char* name) {
    StageLink* stage = GetStageLink();
    // An empty name never matches, so TargetInParty does not count objects without a name or owner
    // name.
    if (!stage || !name || !*name) return false;
    for (const StagePartyMember& member : stage->PartyMembers())
        if (std::strncmp(member.name, name, sizeof member.name - 1) == 0) return true;
    return false;
}

// Whether the target of a character is a party member (by its name or its owner name).
bool TargetInParty(uint32_t target) {
    CSprite* t = Resolve(target);
    if (!t) return false;
    if (auto* n = dynamic_cast<CNetObject*>(t); n && InParty(n->name)) return true;
    if (auto* c = dynamic_cast<CCharObject*>(t); c && InParty(c->ownerName)) return true;
    return false;
}


// ---- Party ----

bool IsGameMasterName(const char* name) {
    // The second letter is read only after the first has matched, so an empty name is not read
    // past its end. Only the first two letters count, whatever follows them.
    return (name[0] == 'G' || name[0] == 'g') && (name[1] == 'M' || name[1] == 'm');
}

void NativeInviteToParty(int32_t value, const char* name) {
    StageLink* stage = GetStageLink();
    CPlayerObject* own = OwnPlayer();
    const CStage* current = GetCurrentStage();
    if (!stage || !own) return;
    static constexpr int kNoInviteStages[] = {3, 26, 29, 38, 41, 141, 241};
    // Without a current stage the id is -1, which is not in the list, so the invitation goes
    // ahead.
    const int stageId = current ? current->StageId() : -1;
    for (int id : kNoInviteStages)
        if (id == stageId) return;
    int n = 8;
    const bool inParty = stage->PartyLeaderId() != 0;
    if (inParty) {
        const int entries = PartyCount();
        // Inside a party only its leader invites, and only while it has fewer than four entries.
        if (stage->PartyLeaderId() != own->groupValue || InParty(name) || entries >= 4) return;
        // The cap on invitations shrinks as the party fills: 6 for one entry, 4 for two and 4 for
        // three; outside a party it stays 8.
        n = entries == 3 ? 4 : 8 - 2 * entries;
    }
    // A given name gets a single invitation and skips the search through nearby players.
    if (*name) {
        if (!IsGameMasterName(name)) stage->SendGroupInvite(name, value);
        return;
    }
    std::vector<uint32_t> candidates;
    ForEachServerObject([&](CSprite* o) {
        if (IsPlayerCharacter(o) && !(static_cast<CNetObject*>(o)->status & 0x80000000u)) candidates.push_back(o->handle);
    });
    if (candidates.empty()) return;
    const int count = static_cast<int>(candidates.size());
    int sent = 0;
    // With more candidates than invitations the start is random but leaves enough behind it: 10
    // candidates and a cap of 4 start at index 0 to 6. Skipped candidates do not use up the cap,
    // and the loop does not wrap to the front.
    for (int i = count >= n ? RandomBetween(0, count - n) : 0; i < count && sent < n; ++i) {
        auto* c = dynamic_cast<CNetObject*>(Resolve(candidates[static_cast<size_t>(i)]));
        if (!c) continue;
        if (inParty) {
            // Party size and leadership are read afresh for each candidate; a full party or a lost
            // lead ends the whole round, while a member is merely passed over.
            if (PartyCount() >= 4 || stage->PartyLeaderId() != own->groupValue) break;
            if (InParty(c->name)) continue;
        }
        if (IsGameMasterName(c->name)) continue;
        stage->SendGroupInvite(c->name, value);
        ++sent;
    }
}

// The invitation window attached to the own character while it is in no party (0: none).
CPlayerObject* InvitedOwnCharacter() {
    StageLink* stage = GetStageLink();
    CPlayerObject* own = OwnPlayer();
    if (!stage || !own || stage->PartyLeaderId() != 0 || !stage->GetObjectAttachedWnd(1, own->handle)) return nullptr;
    return own;
}

void NativeAcceptPartyInvite(int32_t, const char* inviter) {
    CPlayerObject* own = InvitedOwnCharacter();
    if (!own) return;
    // InvitedOwnCharacter has already required a stage link, which is why it is not tested again
    // here.
    StageLink* stage = GetStageLink();
    const char* last = stage->LastInviterName();
    // An empty inviter accepts whoever asked last. A name that differs from the last inviter
    // within 32 characters leaves the invitation window attached and unanswered.
    if (*inviter && std::strncmp(inviter, last ? last : "", 32) != 0) return;
    stage->SendGroupCommand(1, stage->LastInviterId());
    stage->DetachObjectWnd(1, own->handle);
}

void NativeDeclinePartyInvite() {
    CPlayerObject* own = InvitedOwnCharacter();
    if (!own) return;
    StageLink* stage = GetStageLink();
    stage->SendGroupCommand(7, 0);
    stage->DetachObjectWnd(1, own->handle);
}

void NativeAnswerPetQuestion(int32_t rank) { AnswerPetAspect(rank); }

int32_t NativeUseGroupItem() {
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    if (!own || !stage) return 0;
    int found = 0;
    ForEachBagItem(own, [&](int slot, CItem* item) {
        // Besides the item id, value85 must equal the own groupValue, so an item holding another
        // group's value is passed over. The first match is kept, and a found of 0 means none.
        if (!found && item->header.itemId == 2021 && static_cast<int32_t>(item->value85) == own->groupValue) found = slot;
    });
    if (!found) return 0;
    MarkItemUsed();
    stage->UseCharItem(found);
    return 1;
}

}  // namespace autoplay
