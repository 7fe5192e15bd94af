// The announcement displays and their queues (announcements.h).
#include "client/ui_logic/announce/announcements.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "client/app/procs/face_pictures.h"
#include "client/app/procs/file_proc.h"
#include "client/app/settings/login_state.h"
#include "client/data/tables/npc_tables.h"
#include "client/data/tables/world_boss.h"
#include "client/stage/stage_pictures.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/chat/chat_output.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/objects/map_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/charset/charset.h"
#include "engine/core/clock.h"
#include "engine/util/format_checked.h"
#include "gfx/render/render_state.h"

namespace announce {

namespace {

// Indexed by bannerKind_, which StartSpeakerEntry holds to 0..2.
constexpr int kFrameObjects[3] = {85, 86, 89};
constexpr int kBackdropObject = 84;
constexpr int kBossFrameObject = 86;
constexpr int kPortraitWnd = 23805;
constexpr int kCentreNoticeWnd = 267;
constexpr int kMiniMapCorner = 16701;
constexpr int kBannerFont = 2;
constexpr int32_t kBannerColour = 0xFFFF;
constexpr int32_t kMarqueeBackground = static_cast<int32_t>(0x80000000u);
constexpr size_t kChatCopyBytes = 1024;

// The helpers below go through this check, so without a stage, sprite manager or window manager
// they find nothing and the displays do nothing.
CStageProc* AnnounceProc() {
    CStageProc* proc = CurrentStageProc;
    return proc && proc->spriteManager_ && proc->wndManager_ ? proc : nullptr;
}
CSpriteManager* AnnounceSprites() {
    CStageProc* proc = AnnounceProc();
    return proc ? proc->spriteManager_ : nullptr;
}
CWndManagerEx* AnnounceWindows() {
    CStageProc* proc = AnnounceProc();
    return proc ? proc->wndManager_ : nullptr;
}
// The displays keep handles and look the object up at each use, because a sprite may be gone by
// the next update. Handle 0 stands for no object.
CSprite* AnnounceObject(uint32_t handle) {
    CSpriteManager* sprites = AnnounceSprites();
    return sprites && handle ? sprites->GetObject(handle) : nullptr;
}
CTextSprite* AnnounceText(uint32_t handle) { return dynamic_cast<CTextSprite*>(AnnounceObject(handle)); }

// The game screen the sprites draw on (the frame buffer's game area).
int AnnounceScreen(bool width) {
    // Until the renderer has a size, the window system's screen size is used.
    const int v = width ? g_render.screenWidth : g_render.screenHeight;
    return v > 0 ? v : WndScreenSize(width);
}

// Sprite positions are 16.16 fixed point: 409 pixels become 409 * 65536 = 26804224. The product is
// formed in 64 bits and clamped, so a far-off position sticks at the limit and doesn't wrap.
int32_t Fixed(int64_t pixels) { return static_cast<int32_t>(std::clamp<int64_t>(pixels * 65536, INT32_MIN, INT32_MAX)); }
// The shift rounds down, also below zero: half a pixel left of the edge, -32768, gives -1.
int Pixels(int32_t fixed) { return fixed >> 16; }

// The handle is cleared even when the object is already gone or there is no manager, so the
// caller's field never keeps an old handle.
void DeleteAnnounceObject(uint32_t& handle) {
    if (CSpriteManager* sprites = AnnounceSprites(); sprites && sprites->GetObject(handle)) sprites->DeleteObject(handle);
    handle = 0;
}
void DestroyAnnounceWnd(uint32_t& handle) {
    if (CWndManagerEx* windows = AnnounceWindows(); windows && handle && windows->GetWnd(handle)) windows->DestroyWnd(handle);
    handle = 0;
}

void ChatCopy(const char* text) { GetStageWindowUi().AddSystemMessage(text, kSystemLineKind); }
void ChatCopyPair(const char* name, const char* text) {
    char line[kChatCopyBytes] = {};
    FormatChecked(line, sizeof line, "%s: %s", name, text);
    ChatCopy(line);
}

// The text starts at 0, 0; callers must place it or start its move.
CTextSprite* MakeText(int32_t colour, int32_t background, const char* text, int layer) {
    CSpriteManager* sprites = AnnounceSprites();
    CTextSprite* t = sprites ? sprites->CreateTextObject(kBannerFont, colour, background, text, 0, 0, 0, 0) : nullptr;
    if (t) t->drawLayer = layer;
    return t;
}

// A new frame starts parked at y -170, above the screen, until a caller places it.
CSprite* MakeFrame(int objectId, int layer) {
    CSpriteManager* sprites = AnnounceSprites();
    if (!sprites) return nullptr;
    CSprite* o = sprites->CreateObject(objectId, 0, Fixed(kParkedX), Fixed(kParkedY), 0, 0);
    // Without its definition the frame keeps its place unseen, so the portrait still follows it.
    if (!o) o = sprites->CreateBareObject(0, 0, Fixed(kParkedX), Fixed(kParkedY), 0, 0);
    if (o) o->drawLayer = layer;
    return o;
}

// A window of the definition at the plane (null without the definition).
CWndBase* MakeAnnounceWnd(int definition, int plane) {
    CWndManagerEx* windows = AnnounceWindows();
    // The definition is looked up before creation, so a missing one gives null and the display
    // goes on without that window.
    if (!windows || !windows->Definitions().count(definition)) return nullptr;
    CWndBase* wnd = windows->CreateWnd(definition, 0, 0, GetStageWindowUi().StageWndNotify());
    if (wnd) wnd->SetPlane(plane);
    return wnd;
}

void MoveWndTo(uint32_t handle, int x, int y) {
    CWndManagerEx* windows = AnnounceWindows();
    // This runs on each update for the portraits, so a window already in place isn't moved again.
    if (CWndBase* wnd = windows && handle ? windows->GetWnd(handle) : nullptr; wnd && (wnd->left != x || wnd->top != y))
        wnd->MoveTo(x, y);
}

void StopSprite(CSprite* o) {
    if (!o) return;
    // Both the velocity and the moving flag are cleared: IsSpriteMoving reads the velocity, and
    // the flag is what marks the sprite for the mover.
    o->vx = o->vy = o->vz = 0;
    o->updateFlags &= ~static_cast<uint32_t>(kUpdateMoving);
}

// The mover applies a velocity before it cuts it to the target, so a move shorter than one step
// would run past its target: the first step is cut here.
void CutFirstStep(CSprite* o) {
    auto cut = [](int32_t pos, int32_t target, int32_t& v) {
        // A bounce of 10 pixels leaves 655360 to go, less than a step of 2093056 (kBannerSpeed),
        // so the velocity is cut to 655360 and the first step lands on the target. Leftward moves
        // are cut the same way with the signs turned. The difference is taken in 64 bits because
        // two far-apart 32-bit positions could overflow.
        const int64_t remaining = int64_t{target} - pos;
        if ((remaining >= 0 && v > remaining) || (remaining <= 0 && v < remaining)) v = static_cast<int32_t>(remaining);
    };
    cut(o->x, o->moveTargetX, o->vx);
    cut(o->y, o->moveTargetY, o->vy);
}
void MoveSpriteTo(CSprite* o, int x, int y, int32_t speed) {
    // The cut is made only when MoveTo reports a started move, as it reads the target and velocity
    // set there.
    if (o && o->MoveTo(Fixed(x), Fixed(y), speed)) CutFirstStep(o);
}
void StartSpriteMove(CSprite* o, int x0, int y0, int x1, int y1, int32_t speed) {
    if (o && o->SetPosAndMoveTo(Fixed(x0), Fixed(y0), Fixed(x1), Fixed(y1), speed)) CutFirstStep(o);
}

}  // namespace

// A null sprite counts as standing still, so a state that waits for a missing object goes on
// instead of waiting for ever.
bool IsSpriteMoving(const CSprite* sprite) { return sprite && (sprite->vx != 0 || sprite->vy != 0 || sprite->vz != 0); }

// Splits the text at the first backslash followed by the letter n, two characters and not a
// newline. For ab\nc the marker is at 2 and the end at 5, which gives "ab" and "c". Without a
// marker the second part is empty; later markers stay in the second part as text.
std::pair<std::string, std::string> SplitBannerText(const char* text) {
    const std::string in = text ? text : "";
    const qzutils::ICharSet& set = CharSetCurrent();
    // Whole characters within the limit: a character cut by the limit, or a lone lead byte at the
    // end, goes. The break is looked for only where a character starts.
    size_t end = 0, split = std::string::npos;
    for (size_t i = 0; i < in.size();) {
        // At least 1, so the loop moves on even for a byte that reports no length.
        const size_t length = size_t(std::max(1, set.LeadByteLength(static_cast<unsigned char>(in[i]))));
        if (i + length > in.size() || i + length > size_t(kBannerTextBytes)) break;
        // In sets such as GBK or Big5 the second byte of a character can equal the backslash,
        // which is why stepping by whole characters matters for this test.
        if (split == std::string::npos && in[i] == '\\' && i + 1 < in.size() && in[i + 1] == 'n' &&
            i + 2 <= size_t(kBannerTextBytes))
            split = i;
        i += length;
        end = i;
    }
    // The marker counts only if both its characters lie in the kept part.
    if (split == std::string::npos || split + 2 > end) return {in.substr(0, end), std::string()};
    return {in.substr(0, split), in.substr(split + 2, end - split - 2)};
}

// ---- queues ----

void Announcements::ShowServerBanner(const char* text) {
    // While a text object exists, new text waits; UpdateMarquee takes it when the running one has
    // left the screen. The chat copy is made when a text starts, not when it is queued.
    if (AnnounceObject(marqueeText_)) {
        marqueeQueue_.emplace_back(text ? text : "");
        return;
    }
    marqueeText_ = 0;
    CTextSprite* t = MakeText(kBannerColour, kMarqueeBackground, text, kMarqueeLayer);
    if (!t) return;
    const int width = AnnounceScreen(true), height = AnnounceScreen(false);
    t->SetClipRect(0, 0, width, height, false);
    // The target is the negative text width, so the text runs until its last character has passed
    // the left edge.
    StartSpriteMove(t, width, kMarqueeY, -t->GetTextWidth(), kMarqueeY, kMarqueeSpeed);
    marqueeText_ = t->handle;
    // A backdrop still sliding out from an earlier text is found here and sent back down from
    // where it is; only a new one starts hidden, one text height above the top.
    CSprite* back = AnnounceObject(backdrop_);
    if (!back) {
        back = MakeFrame(kBackdropObject, kBackdropLayer);
        if (back) {
            back->scaleX = kBackdropScaleX;
            back->scaleY = kBackdropScaleY;
            back->SetClipRect(0, 0, width, height, false);
            back->SetPosition(0, Fixed(-t->GetTextHeight()));
        }
    }
    backdrop_ = back ? back->handle : 0;
    if (back) MoveSpriteTo(back, 0, 0, kBackdropSpeed);
    ChatCopy(text ? text : "");
}

void Announcements::QueueRoomBanner(const char* text) { centreQueue_.emplace_back(text ? text : ""); }

void Announcements::QueueChatRoomMessage(const char* text, const char* name, uint32_t senderId, int kind,
                                         uint32_t portrait, bool unfiltered, bool system) {
    // The word filter replaces words in a copy: the received text is never written.
    const std::string received = unfiltered ? std::string(text ? text : "") : MaskedChatText(text, true);
    SpeakerEntry entry;
    // The first byte carries the sex and isn't shown: "1Hello" gives '1' and the text "Hello". An
    // empty message is queued with sex 0 and no text.
    entry.sex = received.empty() ? 0 : received[0];
    entry.text = received.empty() ? std::string() : received.substr(1);
    entry.senderId = senderId;
    // The cut is made at a character boundary, so a name too long for the field doesn't end in
    // half a character; the copy leaves room for the terminator.
    const std::string cutName = CutToWholeChars(name ? name : "", sizeof entry.name);
    std::memcpy(entry.name, cutName.c_str(), std::min(cutName.size(), sizeof entry.name - 1));
    // The kind is clamped before it is narrowed; without that, 256 would become 0 and choose the
    // wrong frame.
    entry.kind = static_cast<uint8_t>(std::clamp(kind, 0, 255));
    entry.portrait = static_cast<int32_t>(portrait);
    entry.unfiltered = unfiltered;
    entry.system = system;
    speakerQueue_.push_back(std::move(entry));
}

// Speech is dropped unless both the boss record and its NPC record exist, since the notice needs
// the icon from one and the name from the other.
void Announcements::QueueNpcSpeech(const char* text, uint32_t bossId) {
    const std::string filtered = MaskedChatText(text, true);
    WorldBossInfo info{};
    // The id is compared with INT32_MAX before the cast, so a large value can't reach the lookup
    // as a negative number.
    if (bossId > uint32_t(INT32_MAX) || !WorldBoss::GetInfo(static_cast<int>(bossId), &info)) return;
    const auto* npc = datas::GetNpcData(info.monster_id);
    if (!npc) return;
    BossNoticeRecord record;
    record.bossId = bossId;
    record.icon = info.boss_icon;
    const std::string cutName = CutToWholeChars(npc->name, sizeof record.name);
    std::memcpy(record.name, cutName.c_str(), std::min(cutName.size(), sizeof record.name - 1));
    record.text = filtered;
    // The world-boss window's refresh comes with the world-boss list's records.
    bossQueue_.push_back(std::move(record));
}

// With the option on, other players' shouts are hidden, but the player's own, system ones and
// unfiltered ones still show. When the own name isn't known, the shout counts as another player's.
bool Announcements::IsShoutHidden(const SpeakerEntry& entry) const {
    if (!ScriptOptionOn("NoShoutSP") || entry.system || entry.unfiltered) return false;
    CStageProc* proc = CurrentStageProc;
    const char* own = proc && proc->OwnCharacter() ? proc->Character().Own().name : nullptr;
    return !own || std::strcmp(own, entry.name) != 0;
}

// ---- the speaker banner ----

CSprite* Announcements::ActiveFrame() { return AnnounceObject(frames_[std::min(bannerKind_, 2)]); }
// The first text line stands for the whole banner: the state machine waits on its movement and
// starts over when it is gone.
CSprite* Announcements::BannerLead() { return AnnounceObject(bannerTexts_[0]); }

void Announcements::PlacePortrait() {
    CSprite* frame = ActiveFrame();
    if (!frame) return;
    const int dy = bannerKind_ >= 2 ? kPortraitDyHigh : kPortraitDyLow;
    // The portrait is a window, not a sprite, and doesn't move by itself, so its place is worked
    // out again from the frame on each update.
    MoveWndTo(portraitWnd_, Pixels(frame->x) + kPortraitDx, Pixels(frame->y) + dy);
}

void Announcements::DestroyBanner() {
    for (uint32_t& h : bannerTexts_) DeleteAnnounceObject(h);
    for (uint32_t& h : frames_) DeleteAnnounceObject(h);
    DestroyAnnounceWnd(portraitWnd_);
    bannerState_ = 0;
    hold_ = 0;
}

void Announcements::LoadPortrait(const SpeakerEntry& entry) {
    DestroyAnnounceWnd(portraitWnd_);
    CWndBase* wnd = MakeAnnounceWnd(kPortraitWnd, kPortraitPlane);
    if (!wnd) return;
    portraitWnd_ = wnd->handle;
    // Indexes above the built-in logos mean the speaker has a picture of their own. The stock head
    // for the sex is loaded first so that something shows if that picture can't be.
    if (entry.portrait > kLastClassLogo) {
        LoadHeadImage(wnd, nullptr, entry.sex == '1' ? "bmp\\head01.tga" : "bmp\\head02.tga", kPortraitSize,
                      kPortraitSize, true);
        // The name is the server's: it names a file only as one safe component (else nothing is
        // loaded or requested and the frame picture stays).
        const std::string file = FacePictureName(GetLoginState().serverId, entry.name);
        const std::string path = FacePicturePath(file);
        if (path.empty()) return;
        LoadHeadImage(wnd, nullptr, path.c_str(), kPortraitSize, kPortraitSize, true);
        CStageProc* proc = AnnounceProc();
        // CanRequestAgain gets the sender and the current time, which keeps repeated shouts by one
        // player from asking for the picture each time.
        if (proc && proc->fileProc && proc->fileProc->CanRequestAgain(entry.senderId, ClockWallSeconds()))
            proc->fileProc->RequestPicture(file.c_str(), entry.senderId);
    } else {
        // File numbers start at 1: index 0 loads charlogo01 and index 11 charlogo12.
        const std::string logo = FormatCheckedString("bmp\\CharacterLogo\\charlogo%02d.tga", entry.portrait + 1);
        LoadHeadImage(wnd, nullptr, logo.c_str(), kPortraitSize, kPortraitSize, true);
    }
}

// Shows one queue entry. Text and frame objects left from the previous entry are used again and
// only missing ones are made, while the portrait window is made anew. It ends in state 1, and
// UpdateSpeakerBanner carries the banner on from there.
void Announcements::StartSpeakerEntry(const SpeakerEntry& entry) {
    for (uint32_t& h : bannerTexts_) {
        if (AnnounceObject(h)) continue;
        CTextSprite* t = MakeText(kBannerColour, 0, "", kBannerTextLayer);
        h = t ? t->handle : 0;
    }
    for (int i = 0; i < 3; ++i)
        if (!AnnounceObject(frames_[i])) {
            CSprite* o = MakeFrame(kFrameObjects[i], kBannerFrameLayer);
            frames_[i] = o ? o->handle : 0;
        }
    // Kinds of 2 and above share the third frame. This must be set before ActiveFrame is used
    // below.
    bannerKind_ = std::min<int>(entry.kind, 2);
    for (int i = 0; i < 3; ++i)
        if (i != bannerKind_)
            if (CSprite* parked = AnnounceObject(frames_[i])) {
                // The frame of the previous kind may still stand on the screen, so the unused ones
                // are stopped and parked out of sight.
                StopSprite(parked);
                parked->SetPosition(Fixed(kParkedX), Fixed(kParkedY));
            }
    LoadPortrait(entry);

    std::string line1 = entry.text, line2;
    // Only kinds of 2 and above have a second line; for the others the text is shown whole and a
    // break marker in it stays as it is.
    if (entry.kind >= 2) std::tie(line1, line2) = SplitBannerText(entry.text.c_str());
    ChatCopyPair(entry.name, line1.c_str());
    if (!line2.empty()) ChatCopy(line2.c_str());
    if (CTextSprite* t = AnnounceText(bannerTexts_[0])) t->SetText(line1.c_str());
    if (CTextSprite* t = AnnounceText(bannerTexts_[1])) t->SetText(line2.c_str());
    if (CTextSprite* t = AnnounceText(bannerTexts_[2])) t->SetText(entry.name);

    const int width = AnnounceScreen(true), y0 = BannerLine(AnnounceScreen(false));
    const int enterX = width + kTextEnterPastEdge;
    // The three texts start and end at the same x and keep their own rows, so watching one of them
    // is enough to time the banner.
    StartSpriteMove(AnnounceObject(bannerTexts_[0]), enterX, y0 + kLine1Dy, kTextRestX, y0 + kLine1Dy, kBannerSpeed);
    StartSpriteMove(AnnounceObject(bannerTexts_[1]), enterX, y0 + kLine2Dy, kTextRestX, y0 + kLine2Dy, kBannerSpeed);
    StartSpriteMove(AnnounceObject(bannerTexts_[2]), enterX, y0 + kNameDy, kTextRestX, y0 + kNameDy, kBannerSpeed);
    const int frameY = y0 + (bannerKind_ >= 2 ? kHighFrameDy : 0);
    StartSpriteMove(ActiveFrame(), width, frameY, kFrameRestX, frameY, kBannerSpeed);
    bannerState_ = 1;
}

void Announcements::MoveBanner(int textX, int frameX) {
    // Only x changes; each text keeps the row it has.
    for (uint32_t h : bannerTexts_)
        if (CSprite* t = AnnounceObject(h)) MoveSpriteTo(t, textX, Pixels(t->y), kBannerSpeed);
    if (CSprite* frame = ActiveFrame()) MoveSpriteTo(frame, frameX, Pixels(frame->y), kBannerSpeed);
}

// Runs the banner one step per call: state 0 takes the next entry, 1 to 5 bounce, 6 sets the hold,
// 7 counts it down and sends the banner left, and 8 waits until it has gone. The texts' x goes
// from 409 through 419, 399, 404 and 404 back to 409.
void Announcements::UpdateSpeakerBanner() {
    // Returning to state 0 lets the queue decide: the next entry starts, or with none left the
    // banner is removed.
    if (GetLua().GetGlobalInt("MESSAGE_IS_TALK") > 0 || !BannerLead()) bannerState_ = 0;
    CSprite* lead = BannerLead();
    switch (bannerState_) {
        case 0: {
            while (!speakerQueue_.empty() && IsShoutHidden(speakerQueue_.front())) speakerQueue_.pop_front();
            if (speakerQueue_.empty()) {
                DestroyBanner();
                return;
            }
            // The entry is moved out before the pop, which destroys the queue's element.
            const SpeakerEntry entry = std::move(speakerQueue_.front());
            speakerQueue_.pop_front();
            StartSpeakerEntry(entry);
            break;
        }
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
            if (IsSpriteMoving(lead)) break;
            // The state number picks the bounce point, state 1 using the first. Each move starts
            // only after the one before has ended.
            MoveBanner(kBounce[bannerState_ - 1].text, kBounce[bannerState_ - 1].frame);
            ++bannerState_;
            break;
        case 6:
            if (IsSpriteMoving(lead)) break;
            hold_ = kHoldTicks;
            bannerState_ = 7;
            break;
        case 7:
            // The hold starts at 100, so the banner leaves on the 100th update spent in this
            // state.
            if (--hold_ > 0) break;
            MoveBanner(kTextExitX, kFrameExitX);
            bannerState_ = 8;
            break;
        case 8:
            if (!IsSpriteMoving(lead)) bannerState_ = 0;
            break;
        default: bannerState_ = 0; break;
    }
    // Runs after the states so that the portrait uses the frame chosen in this update. The
    // empty-queue path returns earlier because the portrait is already destroyed there.
    PlacePortrait();
}

// ---- the marquee ----

void Announcements::UpdateMarquee() {
    // A finished text is followed by the next queued one in the same object; with none left, the
    // text is deleted and the backdrop slides up. Later updates then wait for the backdrop to stop
    // before they delete it.
    if (CTextSprite* t = AnnounceText(marqueeText_)) {
        if (IsSpriteMoving(t)) return;
        if (!marqueeQueue_.empty()) {
            const std::string text = std::move(marqueeQueue_.front());
            marqueeQueue_.pop_front();
            t->SetText(text.c_str());
            ChatCopy(text.c_str());
            // The move starts after SetText, because its end point depends on the width of the new
            // text.
            StartSpriteMove(t, AnnounceScreen(true), kMarqueeY, -t->GetTextWidth(), kMarqueeY, kMarqueeSpeed);
            return;
        }
        // The height is read before the text is deleted, as t is no longer valid afterwards.
        const int height = t->GetTextHeight();
        DeleteAnnounceObject(marqueeText_);
        if (CSprite* back = AnnounceObject(backdrop_)) MoveSpriteTo(back, Pixels(back->x), -height, kBackdropSpeed);
        return;
    }
    marqueeText_ = 0;
    // With no backdrop this just clears the handle; one still sliding out is left alone.
    if (CSprite* back = AnnounceObject(backdrop_); !back || !IsSpriteMoving(back)) DeleteAnnounceObject(backdrop_);
}

// ---- the centre notice ----

void Announcements::UpdateCentreNotice() {
    if (centreWnd_ && --centreWndLife_ <= 0) DestroyAnnounceWnd(centreWnd_);
    // The anchor object, not the window, holds back the next notice. Its life of 360 is longer
    // than the window's 300, so a pause separates two notices.
    if (AnnounceObject(centreObject_)) return;
    centreObject_ = 0;
    if (centreQueue_.empty()) return;
    const std::string text = std::move(centreQueue_.front());
    centreQueue_.pop_front();
    const int width = AnnounceScreen(true), height = AnnounceScreen(false);
    CTextSprite* anchor = MakeText(kBannerColour, 0, "", kMarqueeLayer);
    if (!anchor) return;
    anchor->SetPosition(Fixed(width / 2), Fixed(height / 4));
    anchor->SetLifeTime(kCentreNoticeObjectLife);
    centreObject_ = anchor->handle;
    // A window left from the previous notice is removed here, or its handle would be lost when the
    // new one is stored.
    DestroyAnnounceWnd(centreWnd_);
    if (CWndBase* wnd = MakeAnnounceWnd(kCentreNoticeWnd, kCentreNoticePlane)) {
        centreWnd_ = wnd->handle;
        centreWndLife_ = kCentreNoticeWndLife;
        // The text goes into the window itself if that is a text control, otherwise into its first
        // text child only.
        if (auto* field = dynamic_cast<CWndStatic*>(wnd)) field->SetText(text.c_str());
        else if (CWndManagerEx* windows = AnnounceWindows())
            for (WndHandle child : wnd->children)
                if (auto* c = dynamic_cast<CWndStatic*>(windows->GetWnd(child))) {
                    c->SetText(text.c_str());
                    break;
                }
        // Centred on the anchor, in screen pixels (the camera does not carry it).
        wnd->MoveTo(width / 2 - wnd->Width() / 2, height / 4 - wnd->Height() / 2);
    }
    ChatCopy(text.c_str());
}

// ---- world-boss notices ----

bool Announcements::IsBossNoticeWaiting(const BossNotice& notice) const { return !notice.entered && !enterAllowed_; }

void Announcements::StartBossNoticeMove(BossNotice& notice) {
    notice.active = true;
    notice.entered = false;
    notice.state = 0;
    const int width = AnnounceScreen(true), height = AnnounceScreen(false);
    // The pieces are parked at the lower right corner, just off the screen, and stay there until
    // the notice may enter.
    for (uint32_t h : {notice.bossText, notice.speakerText, notice.frame})
        if (CSprite* o = AnnounceObject(h)) {
            StopSprite(o);
            o->SetPosition(Fixed(width), Fixed(height));
        }
    if (CSprite* frame = AnnounceObject(notice.frame))
        MoveWndTo(notice.portrait, Pixels(frame->x) + kPortraitDx, Pixels(frame->y) + kPortraitDx);
}

// Turns the oldest queued record into a notice. A picture, text or window that can't be made is
// left out and the rest is still shown. The chat copy is made now, even if the notice has yet to
// wait for its turn to enter.
void Announcements::ShowBossNotice() {
    if (bossQueue_.empty()) return;
    const BossNoticeRecord record = std::move(bossQueue_.front());
    bossQueue_.pop_front();
    BossNotice notice;
    if (CTextSprite* t = MakeText(kBannerColour, 0, record.text.c_str(), kBannerTextLayer)) notice.bossText = t->handle;
    if (CTextSprite* t = MakeText(kBannerColour, 0, record.name, kBannerTextLayer)) notice.speakerText = t->handle;
    if (CSprite* o = MakeFrame(kBossFrameObject, kBannerFrameLayer)) notice.frame = o->handle;
    if (CWndBase* wnd = MakeAnnounceWnd(kPortraitWnd, kPortraitPlane)) {
        notice.portrait = wnd->handle;
        const std::string picture = FormatCheckedString("bmp\\WorldBoss\\%d.tga", record.icon);
        LoadHeadImage(wnd, nullptr, picture.c_str(), kPortraitSize, kPortraitSize, true);
    }
    ChatCopyPair(record.name, record.text.c_str());
    StartBossNoticeMove(notice);
    bossNotices_.push_back(notice);
}

void Announcements::EndBossNotice(BossNotice& notice) {
    // Only marks the notice as ended. AnimateBossNotices calls this while looping over the
    // notices, so the objects and the entry itself are removed later, by ClearEffectRecords.
    notice.state = 0;
    notice.active = false;
}

// Moves each active notice one step: it waits for its turn and enters (0), bounces (1 to 4), stops
// (5), rests (6), holds (7), moves off up and left (8), then flies to the mini map (9).
void Announcements::AnimateBossNotices() {
    const int width = AnnounceScreen(true), base = BossBaseLine(AnnounceScreen(false));
    for (BossNotice& n : bossNotices_) {
        if (!n.active) continue;
        CSprite* boss = AnnounceObject(n.bossText);
        CSprite* speaker = AnnounceObject(n.speakerText);
        CSprite* frame = AnnounceObject(n.frame);
        // Without its frame picture the boss text leads the notice.
        CSprite* lead = frame ? frame : boss;
        CSprite* const all[3] = {boss, speaker, frame};
        switch (n.state) {
            case 0:
                if (IsBossNoticeWaiting(n) || IsSpriteMoving(lead)) break;
                // Closing the gate here makes the other waiting notices stay in state 0, including
                // those later in this same loop.
                enterAllowed_ = false;
                n.entered = true;
                StartSpriteMove(boss, width + kTextEnterPastEdge, base + kBossTextDy, kTextRestX, base + kBossTextDy,
                                kBannerSpeed);
                StartSpriteMove(speaker, width + kTextEnterPastEdge, base + kBossSpeakerDy, kTextRestX,
                                base + kBossSpeakerDy, kBannerSpeed);
                StartSpriteMove(frame, width, base, kFrameRestX, base, kBannerSpeed);
                n.state = 1;
                break;
            case 1:
            case 2:
            case 3:
            case 4:
                if (IsSpriteMoving(lead)) break;
                // The bounces are relative steps of 10, -10, 5 and -5 pixels; they add up to 0, so
                // the notice ends where it came to rest.
                for (CSprite* o : all)
                    if (o) MoveSpriteTo(o, Pixels(o->x) + kBossBounce[n.state - 1], Pixels(o->y), kBannerSpeed);
                ++n.state;
                break;
            case 5:
                // LayoutBossNotices sets positions directly in the next two states, so no move may
                // still be pulling at the sprites.
                for (CSprite* o : all) StopSprite(o);
                n.wait = kBossRestTicks;
                n.state = 6;
                break;
            case 6:
                if (--n.wait > 0) break;
                n.wait = kBossHoldTicks;
                // After the 20 updates of rest the next notice may enter, while this one goes on
                // holding for 280 updates.
                enterAllowed_ = true;
                n.state = 7;
                break;
            case 7:
                if (--n.wait > 0) break;
                // The texts are emptied, not deleted; their objects go with the notice in
                // ClearEffectRecords. Only the frame and its portrait travel on.
                if (auto* t = dynamic_cast<CTextSprite*>(boss)) t->SetText("");
                if (auto* t = dynamic_cast<CTextSprite*>(speaker)) t->SetText("");
                if (frame) {
                    frame->StartFade(32, 0, 15);
                    MoveSpriteTo(frame, Pixels(frame->x) + kBossLeaveDx, Pixels(frame->y) + kBossLeaveDy,
                                 kBossLeaveSpeed);
                }
                n.state = 8;
                break;
            case 8:
                // Without a frame this passes at once, and state 9 then ends the notice.
                if (IsSpriteMoving(frame)) break;
                n.retarget = 0;
                n.flight = kBossFlightTicks;
                n.state = 9;
                break;
            case 9: {
                CWndManagerEx* windows = AnnounceWindows();
                const uint32_t map = GetLua().GetGlobalNumber("WND_MINIMAP");
                CWndBase* corner = windows && map ? windows->FindChild(map, kMiniMapCorner) : nullptr;
                // The flight needs both the frame and the mini map's corner; if the map is closed
                // on the way, the notice ends.
                if (!frame || !corner) {
                    EndBossNotice(n);
                    break;
                }
                // The target is set again at counts 0, 5, 10 and so on, so the frame follows a
                // mini map that moves. On the updates between, a frame that stands still has
                // arrived and the notice ends.
                if (n.retarget == 0 || (n.retarget % kBossRetargetTicks) == 0)
                    MoveSpriteTo(frame, corner->left, corner->top, kBossLeaveSpeed);
                else if (!IsSpriteMoving(frame)) {
                    EndBossNotice(n);
                    break;
                }
                ++n.retarget;
                // At most 60 updates of flight, so a target that keeps moving can't keep the
                // notice alive.
                if (--n.flight <= 0) EndBossNotice(n);
                break;
            }
            default: EndBossNotice(n); break;
        }
        // The portrait window follows its frame in each state, the flight included.
        if (frame) MoveWndTo(n.portrait, Pixels(frame->x) + kPortraitDx, Pixels(frame->y) + kPortraitDx);
    }
}

void Announcements::LayoutBossNotices() {
    const int base = BossBaseLine(AnnounceScreen(false));
    int row = 0;
    // Goes from the newest notice to the oldest, so the newest takes the base line and older ones
    // stand above: with two held, the older is 68 pixels higher. Only states 6 and 7 get a row,
    // since in the others the sprites are moving or waiting off screen.
    for (auto it = bossNotices_.rbegin(); it != bossNotices_.rend(); ++it) {
        if (!it->active || (it->state != 6 && it->state != 7)) continue;
        const int y = base - row * kBossRowHeight;
        ++row;
        // Only y is set; x stays where the entry and the bounces left it.
        if (CSprite* o = AnnounceObject(it->bossText)) o->SetPosition(o->x, Fixed(y + kBossTextDy));
        if (CSprite* o = AnnounceObject(it->speakerText)) o->SetPosition(o->x, Fixed(y + kBossSpeakerDy));
        if (CSprite* o = AnnounceObject(it->frame)) {
            o->SetPosition(o->x, Fixed(y));
            MoveWndTo(it->portrait, Pixels(o->x) + kPortraitDx, y + kPortraitDx);
        }
    }
}

void Announcements::UpdateBossNotices() {
    const auto active = std::count_if(bossNotices_.begin(), bossNotices_.end(), [](const BossNotice& n) { return n.active; });
    // At most one notice is made per update. With five records queued, three are shown over three
    // updates and the other two wait until one ends. An ended notice doesn't count as active, even
    // before it is cleared.
    if (!bossQueue_.empty() && active < kMaxActiveBossNotices) ShowBossNotice();
    ClearEffectRecords();
}

void Announcements::ClearEffectRecords() {
    for (BossNotice& n : bossNotices_) {
        if (n.active) continue;
        // The objects must go before the entries are erased below, as the entry holds the only
        // handles to them.
        DeleteAnnounceObject(n.bossText);
        DeleteAnnounceObject(n.speakerText);
        DeleteAnnounceObject(n.frame);
        DestroyAnnounceWnd(n.portrait);
    }
    std::erase_if(bossNotices_, [](const BossNotice& n) { return !n.active; });
}

// Takes every display off the screen but leaves the waiting queues as they are, so queued entries
// can still be shown by later updates.
void Announcements::Reset() {
    DestroyBanner();
    DeleteAnnounceObject(marqueeText_);
    DeleteAnnounceObject(backdrop_);
    DeleteAnnounceObject(centreObject_);
    DestroyAnnounceWnd(centreWnd_);
    // Marking the notices as ended lets ClearEffectRecords delete their objects and entries in one
    // place.
    for (BossNotice& n : bossNotices_) n.active = false;
    ClearEffectRecords();
    // A notice removed between entering and the end of its rest would leave the gate closed, and
    // no later notice could enter.
    enterAllowed_ = true;
}

}  // namespace announce
