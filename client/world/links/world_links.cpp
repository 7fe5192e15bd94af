// The process-wide registrations of the world's upward links.
#include "client/world/links/world_links.h"

namespace {
// Holds one registered pointer per link type: each instantiation has its own static, so a setter
// and a getter meet in the same slot by naming the same type. Returning a reference lets the
// setters assign through it. Nothing here owns the object behind a pointer.
template <class Link>
Link*& Slot() {
    static Link* link = nullptr;
    return link;
}
}  // namespace

void SetShellLink(ShellLink* link) { Slot<ShellLink>() = link; }
ShellLink* GetShellLink() { return Slot<ShellLink>(); }
void SetStageLink(StageLink* link) { Slot<StageLink>() = link; }
StageLink* GetStageLink() { return Slot<StageLink>(); }
void SetRobotStore(RobotStore* store) { Slot<RobotStore>() = store; }
// If store B registers before the older store A is cleared, A's call finds B in the slot and
// leaves it there.
void ClearRobotStore(RobotStore* store) {
    if (Slot<RobotStore>() == store) Slot<RobotStore>() = nullptr;
}
RobotStore* GetRobotStore() { return Slot<RobotStore>(); }
void SetProgressionLink(ProgressionLink* link) { Slot<ProgressionLink>() = link; }
ProgressionLink* GetProgressionLink() { return Slot<ProgressionLink>(); }
void SetSocialLink(SocialLink* link) { Slot<SocialLink>() = link; }
SocialLink* GetSocialLink() { return Slot<SocialLink>(); }

bool WorldSetPendingProcKind(int kind) {
    ShellLink* shell = GetShellLink();
    if (!shell) return false;
    shell->SetPendingProcKind(kind);
    return true;
}

bool WorldSendRequest(uint16_t messageId, std::span<const uint8_t> body) {
    StageLink* stage = GetStageLink();
    if (!stage) return false;
    stage->SendRequest(messageId, body);
    return true;
}
