// The friend list of the own character. Its records and messages come with the friends
// feature; the stage proc's social timer reads whether a status refresh is pending.
#pragma once

class CFriendList {
public:
    // Set when the list waits for the friends' on-line states (the social timer then asks).
    bool statusPending = false;
};
