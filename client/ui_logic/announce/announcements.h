// The announcements drawn over the game view and copied into the chat: the speaker banner (a
// portrait and two lines that slide in, bounce, rest and leave), the marquee along the top, the
// centre notice and the world-boss notices that stack above the banner line and fly to the mini
// map. The stage's handlers fill the queues; the in-game frame steps each display once a tick.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "client/ui_logic/announce/announce_layout.h"

class CSprite;
class CTextSprite;
class CSpriteManager;
class CWndManagerEx;

namespace announce {

// A speaker-banner entry.
struct SpeakerEntry {
    char sex = 0;  // '1' selects the first frame picture
    uint32_t senderId = 0;
    std::string text;
    char name[kSpeakerNameBytes] = {};  // cut to 32 bytes of whole characters
    uint8_t kind = 0;                   // 0, 1, or 2 and above
    int32_t portrait = 0;               // 0..11 a class logo, above 11 the speaker's face
    bool system = false;
    bool unfiltered = false;
};

// A queued world-boss notice.
struct BossNoticeRecord {
    uint32_t bossId = 0;
    int32_t icon = 0;  // the boss record's picture number
    char name[kSpeakerNameBytes] = {};
    std::string text;
};

// An active world-boss notice.
struct BossNotice {
    int state = 0;  // 0..9
    int wait = 0;
    int retarget = 0;  // the five-tick count of the flight
    int flight = 0;    // the sixty-tick count of the flight
    bool active = false;
    bool entered = false;  // left state 0 (it may no longer wait for the enter-allowed flag)
    uint32_t bossText = 0, speakerText = 0, frame = 0;
    uint32_t portrait = 0;
};

// True while any of the sprite's three velocity components is not zero (false for null).
bool IsSpriteMoving(const CSprite* sprite);

// The text cut to the banner's 256 bytes of whole characters (a lone lead byte at the end
// dropped), then split at the first two-character sequence backslash-n into line 1 and line 2
// (line 2 empty without one). The sequence is found only at a character's start, so a double-byte
// character whose second byte is a backslash never splits.
std::pair<std::string, std::string> SplitBannerText(const char* text);

class Announcements {
public:
    // Map entry: every display back to idle, its objects and windows gone; queued texts stay.
    void Reset();

    // ---- the queues ----
    // The marquee starts with the text, or queues it while a text scrolls.
    void ShowServerBanner(const char* text);
    void QueueRoomBanner(const char* text);
    // A speaker line: the first byte of the text is the sex character, the rest the line; the
    // whole received text is word-filtered on a copy unless unfiltered.
    void QueueChatRoomMessage(const char* text, const char* name, uint32_t senderId, int kind, uint32_t portrait,
                              bool unfiltered, bool system);
    // A boss's speech: queued only when the world-boss record and its NPC record exist.
    void QueueNpcSpeech(const char* text, uint32_t bossId);
    // Another player's shout without exemption while the script hides shouts (NoShoutSP).
    bool IsShoutHidden(const SpeakerEntry& entry) const;

    // ---- the per-tick steps ----
    void UpdateMarquee();
    void UpdateSpeakerBanner();
    void AnimateBossNotices();
    void LayoutBossNotices();
    void UpdateCentreNotice();
    void UpdateBossNotices();
    // Starts the next queued world-boss notice.
    void ShowBossNotice();
    // Marks the notice active, parks its sprites at the bottom-right corner and its window at
    // its frame.
    void StartBossNoticeMove(BossNotice& notice);
    bool IsBossNoticeWaiting(const BossNotice& notice) const;
    // The notices that finished: their objects deleted, their windows destroyed, the records gone.
    void ClearEffectRecords();

    // ---- state, for the frame and for tests ----
    int bannerState() const { return bannerState_; }
    int holdTicks() const { return hold_; }
    uint32_t bannerText(int i) const { return bannerTexts_[i]; }  // 0 line 1, 1 line 2, 2 the name
    uint32_t bannerFrame(int i) const { return frames_[i]; }      // frames 85, 86, 89
    uint32_t portraitWnd() const { return portraitWnd_; }
    uint32_t marqueeText() const { return marqueeText_; }
    uint32_t marqueeBackdrop() const { return backdrop_; }
    uint32_t centreNoticeObject() const { return centreObject_; }
    uint32_t centreNoticeWnd() const { return centreWnd_; }
    bool enterAllowed() const { return enterAllowed_; }
    const std::deque<std::string>& marqueeQueue() const { return marqueeQueue_; }
    const std::deque<std::string>& centreQueue() const { return centreQueue_; }
    const std::deque<SpeakerEntry>& speakerQueue() const { return speakerQueue_; }
    const std::deque<BossNoticeRecord>& bossQueue() const { return bossQueue_; }
    const std::vector<BossNotice>& bossNotices() const { return bossNotices_; }

private:
    void DestroyBanner();
    void StartSpeakerEntry(const SpeakerEntry& entry);
    void LoadPortrait(const SpeakerEntry& entry);
    // The portrait window placed at the current frame (kind's offset).
    void PlacePortrait();
    CSprite* ActiveFrame();
    CSprite* BannerLead();
    void MoveBanner(int textX, int frameX);
    void EndBossNotice(BossNotice& notice);

    std::deque<std::string> marqueeQueue_, centreQueue_;
    std::deque<SpeakerEntry> speakerQueue_;
    std::deque<BossNoticeRecord> bossQueue_;
    std::vector<BossNotice> bossNotices_;

    int bannerState_ = 0, hold_ = 0;
    int bannerKind_ = 0;
    uint32_t bannerTexts_[3] = {};
    uint32_t frames_[3] = {};
    uint32_t portraitWnd_ = 0;

    uint32_t marqueeText_ = 0, backdrop_ = 0;
    uint32_t centreObject_ = 0, centreWnd_ = 0;
    int centreWndLife_ = 0;
    bool enterAllowed_ = true;
};

}  // namespace announce
