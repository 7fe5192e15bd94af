// The server's mail messages (send results, header lists, bodies, deletions, counts and notices)
// decoded whole and applied to the stage proc's mail store, and the new-mail icon they keep in
// step with the inbox.
#pragma once

class CStageProc;
class SocialRecords;

// Registers the handlers of the mail messages with the stage's message table (before a proc is
// made; RegisterSocialStageRecords calls it).
void RegisterMailMessageHandlers();

// A line of the mailbox for the player: a system line of the chat (kind 7).
void ShowMailLine(const char* text);

// Shows the new-mail icon when an inbox mail's body has not been fetched, hides it otherwise.
void UpdateMailIcon(CStageProc& proc, SocialRecords& social);
// Destroys the icon window when there is one and, with show, makes window 3351 (no parent).
void ShowMailIcon(CStageProc& proc, SocialRecords& social, bool show);
