// How the world calls the libraries above it (the shell, the stage proc, progression and social
// features): one abstract interface per neighbour, registered by its owner at run time
// (Set...Link(this) in its constructor, Set...Link(nullptr) in its destructor). A null link means
// that owner does not exist now ("no stage proc"): the world skips the step and answers the
// neutral value. Later world code adds the members it calls, each in the one interface here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

// The game window and proc manager.
class ShellLink {
public:
    virtual ~ShellLink() = default;
    // Writes the proc kind the proc manager switches to after the current tick.
    virtual void SetPendingProcKind(int kind) = 0;
    // The game window's screen size (0 while unknown), its [SYSTEM] Debug setting and its first
    // input device (the command key device; -1 without one).
    virtual int ScreenWidth() { return 0; }
    virtual int ScreenHeight() { return 0; }
    virtual bool DebugEnabled() { return false; }
    virtual int FirstInputDevice() { return -1; }
    // Whether map objects draw their shadows (the game window's shadow switch).
    virtual bool ShadowsShown() { return true; }
};

// The in-game proc and the window updaters it carries.
class StageLink {
public:
    virtual ~StageLink() = default;
    // Sends a request that the world builds itself: the stage proc wraps the body into its
    // outgoing message with that id.
    virtual void SendRequest(uint16_t messageId, std::span<const uint8_t> body) = 0;
    // The proc's view of hidden objects (objects with sprite flag 0x2000000 draw only while on).
    virtual bool ShowHiddenObjects() { return false; }
    // The handle of the object under the mouse (0 for none) and how it is highlighted: true
    // half-tinted, false drawn once more additively.
    virtual uint32_t MouseOverObject() { return 0; }
    virtual bool HighlightMode() { return false; }
    // Reports a contact between a server object and a character (request 13): the character's
    // server id, the object's server id and the report kind.
    virtual void SendCommand13(int32_t otherServerId, int32_t ownServerId, int kind) {
        (void)otherServerId, (void)ownServerId, (void)kind;
    }
};

// Progression and activity features.
class ProgressionLink {
public:
    virtual ~ProgressionLink() = default;
};

// Social, housing and commerce features.
class SocialLink {
public:
    virtual ~SocialLink() = default;
};

void SetShellLink(ShellLink* link);
ShellLink* GetShellLink();
void SetStageLink(StageLink* link);
StageLink* GetStageLink();
void SetProgressionLink(ProgressionLink* link);
ProgressionLink* GetProgressionLink();
void SetSocialLink(SocialLink* link);
SocialLink* GetSocialLink();

// The world's calls through the links: each does nothing and answers false without its owner.
bool WorldSetPendingProcKind(int kind);
bool WorldSendRequest(uint16_t messageId, std::span<const uint8_t> body);
