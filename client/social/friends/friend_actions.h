// What the friend window's buttons do (the rows "friendinvite", "friendinvitebyname",
// "friendaccept", "friendcancel", "friendremoveok", "fgroupnameok", "fgroupchangeok",
// "fgroupremoveok", "blacklistaddok", "blacklistremoveok" of "game"): the friend, friend-group
// and black-list requests with the local changes of the friend list, the name sets and the
// window's tree 2330 and name lists 2336 and 2337. The tree's rows keep a friend's key or a
// group's name only; the records are looked up in the proc's friend list.
#pragma once
#include <cstdint>

class CStageProc;
class SocialRecords;

class FriendActions {
public:
    // Outcome texts (system lines of kind 7).
    static constexpr int kOnBlackListText = 734, kListFullText = 225, kAlreadyFriendText = 223, kInvitedText = 1001,
                         kBlackListFullText = 323;
    FriendActions(CStageProc& proc, SocialRecords& social) : proc_(proc), social_(social) {}

    // Invites by name: nothing without the own character, for an empty name or the own name;
    // a black-listed name (text 734), a full list (225) or a present friend (223) send nothing.
    void InviteByName(const char* name);
    // The name typed into edit control 2353 of the window.
    void Invite(uint32_t window);
    // Out-id 27 (with room in the list) or 28, then the invitation bubble over the own character
    // goes.
    void Accept();
    void Cancel();
    // The selected friend of the tree removed (out-id 30 only when the list held it).
    void Remove();
    // The selected group heading renamed to edit control 2353's text (out-id 31 only when the
    // group has members); the selected friend moved into the group named by edit control 2368
    // (out-id 32); the selected group removed, its members placed as ungrouped rows (out-id 33).
    void RenameGroup(uint32_t window);
    void MoveToGroup(uint32_t window);
    void RemoveGroup();
    // The selected name of list 2336 onto the black list; the selected name of list 2337 off it.
    void BlacklistAdd();
    void BlacklistRemove();
    // A whisper's sender added to the recent partners (false: not added, already there); the
    // open friend window's list 2336 shows it: the set's current page again when the set is full
    // now, else the name appended while the page has room.
    bool AddWhisperPartner(const char* name);

private:
    // A name just added to the recent partners, into list 2336 of the open friend window: the
    // set's page again when `refill`, else appended while the list holds fewer than a page (row 0
    // selected when it is the only row).
    void ShowAddedPartner(const char* name, bool refill);
    CStageProc& proc_;
    SocialRecords& social_;
};

// Registers the rows of "game" listed above.
void RegisterFriendActionRows();
