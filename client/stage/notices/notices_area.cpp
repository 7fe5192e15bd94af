// The server's words to the player and the second password. Server texts are always arguments
// of the checked formatter, never formats; password digits never reach a trace or a log line.
#include "client/stage/notices/notices_area.h"

#include <algorithm>
#include <string>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/stage/attached_wnds.h"
#include "client/stage/chat_lines/chat_lines_area.h"
#include "client/stage/net/message_table.h"
#include "client/stage/net/notice_messages.h"
#include "client/stage/net/request_index.h"
#include "client/stage/notices/safe_verify_password.h"
#include "client/stage/stage_ui.h"
#include "client/app/settings/login_state.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/char_object.h"
#include "client/world/maps/map_marks.h"
#include "engine/core/clock.h"
#include "engine/crypto/digest.h"
#include "engine/util/client_utils.h"

extern "C" {
#include <lua.h>
}

using namespace safe_verify;

namespace {

constexpr int kTextLockout = 889, kTextAskAgain = 918, kTextWindowOpen = 890;
// kTextActionResult is a base that OnActionResult adds the code to; kTextActionDone is the
// separate text for code 0.
constexpr int kTextActionResult = 550, kTextActionDone = 686;
constexpr int kTextNoticeBox = 1757, kTextNoticeBox2 = 1833;
constexpr size_t kSystemTextBytes = 1024, kNoticeBoxBytes = 256, kNoticeBox2Bytes = 128;
// The codes of message 13 acted on before the text is printed.
constexpr int kCodeFlag355 = 355, kCodePasswordSet = 876, kCodePasswordRemoved = 906;
// OnSystemMessage passes these codes on to the mall window in its default branch, and the text is
// printed as well.
constexpr int kMallCodes[] = {926, 927, 1831};
// The notice boxes above the own character.
constexpr int kNoticeBoxWnd = 2970, kNoticeBoxText = 2971;
constexpr int kNoticeBox2Wnd = 2974, kNoticeBox2Text = 2975, kNoticeBox2First = 2976, kNoticeBox2Second = 2977;
constexpr int32_t kNoticeLifetime = 1800;
// The talk window's reward buttons.
constexpr int kRewardFirstButton = 484;
// The server option values kept (above: 0).
constexpr int kServerOptionMax = 40;

void NoticeLine(const std::string& text) { UiWindowLogic().AddSystemMessage(text.c_str(), kSystemLineKind); }

// The cast gives null for a missing control as well as for one that is not a static, so callers
// can pass a lookup's result straight in and nothing happens when it failed.
void SetStaticText(CWndBase* control, const char* text) {
    if (auto* s = dynamic_cast<CWndStatic*>(control)) s->SetText(text);
}

// A text formatted with one server text into at most `bytes` bytes.
std::string FormatWithServerText(int textId, std::string_view serverText, size_t bytes) {
    // The buffer starts as zeros and its size is the formatter's limit, so a long server text
    // cannot grow the result past the given bytes.
    std::string buffer(bytes, '\0');
    // A string_view need not end in a zero, but the formatter's argument is a C string, so the
    // text is copied into a terminated string first.
    const std::string argument(serverText);
    FormatMsgString(buffer.data(), buffer.size(), textId, argument.c_str());
    // Drops the unused zeros after the text. c_str() has a terminator behind the last byte, so the
    // length is found even if the buffer was filled completely.
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

// Scripts keep their window handles in Lua globals. The type is checked first, so a global that is
// unset or not a number gives null and is not looked up as a handle.
CWndBase* WindowOfLuaGlobal(CWndManagerEx* windows, const char* global) {
    if (!windows || !GetLua().IsGlobalOfType(global, LUA_TNUMBER)) return nullptr;
    return maps::WindowOfGlobal(windows, global);
}

// Refused password texts are traced by their length only.
bool DigitsOrTrace(const char* text, SafeVerifyDigits& out) {
    // The parser's verdict decides; on success nothing is traced.
    if (ParseSafeVerifyDigits(text, out)) return true;
    // A null text is traced as length 0. The length is capped at 1048576 before it is narrowed to
    // 32 bits, so the traced number cannot turn negative.
    TraceRecord("SafeVerify:refusedText", nullptr, int32_t(text ? std::min<size_t>(std::strlen(text), 1u << 20) : 0));
    return false;
}

// The actions that wait for the password, by kind: what resumes them once it is accepted and
// what gives them up. Kinds without a row (14 and any other) do nothing.
struct VerifiedActionRow {
    int kind;
    // The remembered window is passed as a handle and not as a pointer, because it may have been
    // destroyed while the player typed the password. Rows that need the window look it up again.
    void (*resume)(NoticesArea::Context& c, CWndManagerEx* windows, WndHandle remembered);
    // Null where giving up leaves nothing to undo; CancelVerifiedAction tests for that before the
    // call.
    void (*cancel)(NoticesArea::Context& c);
};

void CallScript(const char* function, WndHandle window = 0) { GetStageUi().CallWithWndHandler(function, window); }

bool LuaWindowOpen(CWndManagerEx* windows, const char* global) { return WindowOfLuaGlobal(windows, global) != nullptr; }

// The lambdas capture nothing, so they convert to plain function pointers and the table can be
// constexpr; what they need comes in as arguments. Only kShowWindow and kOpenBank have something
// to undo on cancel. A new kind that waits for the password needs a row here, or its acceptance
// resumes nothing.
constexpr VerifiedActionRow kVerifiedActions[] = {
    {kSaleInterface, [](NoticesArea::Context&, CWndManagerEx*, WndHandle) { CallScript("CreateSaleInterface"); }, nullptr},
    {kTradeInvite, [](NoticesArea::Context& c, CWndManagerEx*, WndHandle) { c.ResumeTradeInvite(); }, nullptr},
    {kShowWindow,
     [](NoticesArea::Context&, CWndManagerEx* windows, WndHandle remembered) {
         // Undoes the hiding done by CheckSafeVerify for this kind: the window was hidden and
         // disabled while the password was asked for.
         if (CWndBase* wnd = windows ? windows->GetWnd(remembered) : nullptr) {
             wnd->Show(true);
             wnd->Enable(true);
         }
     },
     [](NoticesArea::Context& c) {
         // Giving up the hidden window also ends the trade and takes down whatever hangs in the
         // own character's invitation slot.
         c.SendTradeClose();
         if (CSprite* own = c.OwnCharacter()) c.DetachObjectWnd(kSlotInvitation, own->handle);
     }},
    {kDestroyItem, [](NoticesArea::Context&, CWndManagerEx*, WndHandle remembered) { CallScript("OnCreateDestroyItem", remembered); },
     nullptr},
    {kMallBuy,
     [](NoticesArea::Context&, CWndManagerEx* windows, WndHandle) {
         // The mall may have been closed while the password was pending; then the purchase is
         // dropped silently.
         if (LuaWindowOpen(windows, "WND_MALL")) CallScript("MallBuyCheck");
     },
     nullptr},
    {kNpcSaleBuy,
     [](NoticesArea::Context& c, CWndManagerEx* windows, WndHandle remembered) {
         // The lookup only proves that the window still exists; the handle itself is what the
         // purchase takes.
         if (windows && windows->GetWnd(remembered)) c.NpcSaleBuy(remembered);
     },
     nullptr},
    {kNpcSaleSell,
     [](NoticesArea::Context& c, CWndManagerEx* windows, WndHandle remembered) {
         if (windows && windows->GetWnd(remembered)) c.NpcSaleSell(remembered);
     },
     nullptr},
    {kSaleTradeBuy, [](NoticesArea::Context& c, CWndManagerEx*, WndHandle) { c.SaleTradeBuy(); }, nullptr},
    {kSaleTradeSell, [](NoticesArea::Context& c, CWndManagerEx*, WndHandle) { c.SaleTradeSell(); }, nullptr},
    {kOpenBank, [](NoticesArea::Context& c, CWndManagerEx*, WndHandle) { c.OpenBankVerified(); },
     [](NoticesArea::Context& c) {
         SendNetCommand(18, 0);
         c.ClearBankOpen();
     }},
    {kMallGive,
     [](NoticesArea::Context&, CWndManagerEx* windows, WndHandle) {
         if (LuaWindowOpen(windows, "WND_MALL")) CallScript("OnMallGiveCheckAgain");
     },
     nullptr},
    {kRobotWindow, [](NoticesArea::Context&, CWndManagerEx*, WndHandle) { CallScript("OnCreateRobotWindow"); }, nullptr},
    {kWordBuy,
     [](NoticesArea::Context& c, CWndManagerEx* windows, WndHandle) {
         if (LuaWindowOpen(windows, "WND_WORD_PRIZE")) c.OpenWordBuyConfirm();
     },
     nullptr},
    {kGuildWar, [](NoticesArea::Context& c, CWndManagerEx*, WndHandle) { c.ResumeGuildWarAction(); }, nullptr},
};

// A linear search over the short table. Null means that there is no row, and both callers test for
// it.
const VerifiedActionRow* VerifiedActionOf(int kind) {
    for (const VerifiedActionRow& row : kVerifiedActions)
        if (row.kind == kind) return &row;
    return nullptr;
}

}  // namespace

// ---- texts and notices ----

void NoticesArea::OnTextIdIgnored(StageMessage) {}
void NoticesArea::OnNoop(StageMessage) {}

void NoticesArea::OnSystemMessage(StageMessage message) {
    DecodeThenApply<SystemMessageRecord>(message, DecodeMessageFields<SystemMessageRecord>,
                                         [this](const SystemMessageRecord& m) {
        // Code 0 ends the handling before the print below, so its text is not shown.
        if (m.code == 0) return;
        CWndManagerEx* windows = context_.Windows();
        switch (m.code) {
        // The cases leave the switch with break and not return, so the message's text is still
        // printed after its code was acted on.
        case kCodeFlag355: code355_ = true; break;
        case kCodePasswordSet:
            // CheckSafeVerify lets actions through while no password is set, so from here on they
            // are held back until it is entered.
            context_.SafeVerifySetFlag() = 1;
            if (windows) windows->CreateChildOf(kSystemWnd, kPasswordButton);
            break;
        // The state is kept twice, in this object and in the run's shared record, and both must be
        // reset. If the run stayed verified, CheckSafeVerify would resend the removed digits once
        // a password was set again instead of asking for the new one.
        case kCodePasswordRemoved: {
            context_.SafeVerifySetFlag() = 0;
            verified_ = false;
            SafeVerifyRun& run = GetSafeVerifyRun();
            run.verified = false;
            run.entered = false;
            run.removed = true;
            WipeSafeVerifyDigits(run.password);
            if (windows) windows->DestroyChildOf(kSystemWnd, kPasswordButton);
            break;
        }
        default:
            if (std::find(std::begin(kMallCodes), std::end(kMallCodes), m.code) != std::end(kMallCodes))
                GetStageUi().RefreshMallWindow(m.code);
            break;
        }
        // A text that is no parameterised message is printed as sent (as chat lines are).
        UiWindowLogic().AddSystemMessage(ChatMessageText(m.text, kSystemTextBytes).c_str(), m.kind);
    });
}

// The order matters: the character is stopped, the talk is published as Lua globals, the script
// builds its window from them, and the reward icons are set last because their buttons belong to
// that window.
void NoticesArea::OnNpcTalk(StageMessage message) {
    DecodeThenApply<NpcTalkRecord>(message, DecodeNpcTalk, [this](const NpcTalkRecord& m) {
        if (CSprite* own = context_.OwnCharacter())
            if (CCharObject* ch = own->AsCharObject()) {
                ch->StopMove(false);
                ch->ClearActionQueue();
            }
        // Stored before the test for 0, so a closing message also resets the current talk.
        talkId_ = m.talkId;
        CLua& lua = GetLua();
        // Talk id 0 closes the window. The character has already been stopped by then, but no
        // globals are changed.
        if (m.talkId == 0) {
            lua.CallFunction("DestroyMessageWnd");
            return;
        }
        lua.SetGlobalInt("MESSAGE_FACE", m.face);
        lua.SetGlobalInt("MESSAGE_MSG_ID", int(m.talkId));
        // The globals are numbered from 1, the array from 0. With optionCount 2, MESSAGE_OPTION1
        // and MESSAGE_OPTION2 get the ids and the rest get 0, so no option of the previous talk
        // stays behind.
        for (int k = 0; k < NpcTalkRecord::kOptionsUsed; ++k)
            lua.SetGlobalInt(("MESSAGE_OPTION" + std::to_string(k + 1)).c_str(),
                             k < m.optionCount ? int(m.options[size_t(k)]) : 0);
        // Slots 1 to 9 become text indexes 0 to 8. A pair with another slot number is skipped
        // without failing the message.
        for (const NpcTalkRecord::TalkText& pair : m.texts)
            if (pair.slot >= 1 && pair.slot <= 9) context_.SetTalkText(int(pair.slot) - 1, pair.text.c_str());
        // The reward byte holds two values: the top bit is the select flag and the low seven bits
        // are the count. For example, 0x83 sets the flag and gives 3 rewards.
        lua.SetGlobalBool("MESSAGE_SELECT_REWARD", (m.rewardByte & 0x80) != 0);
        const int rewards = m.rewardByte & 0x7F;
        // The loop runs over the fixed number of rewards and not over the received count, which
        // can be as high as 127, so the arrays are not read past their end. Unused rewards are
        // written as 0 to clear the last talk's.
        for (int k = 0; k < NpcTalkRecord::kRewards; ++k) {
            const bool shown = k < rewards;
            lua.SetGlobalInt(("MESSAGE_REWARD" + std::to_string(k + 1)).c_str(), shown ? int(m.rewardItems[size_t(k)]) : 0);
            lua.SetGlobalInt(("MESSAGE_REWARDNUM" + std::to_string(k + 1)).c_str(),
                             shown ? int(m.rewardCounts[size_t(k)]) : 0);
        }
        lua.CallFunction("ShowMessageWndIndo");
        CWndManagerEx* windows = context_.Windows();
        // The window is found through the global that the script sets; if it was not created, the
        // icons are skipped.
        if (CWndBase* talk = WindowOfLuaGlobal(windows, "WND_MESSAGE"))
            for (int k = 0; k < NpcTalkRecord::kRewards; ++k)
                if (CWndBase* button = maps::ChildOf(windows, talk, kRewardFirstButton + k)) {
                    // The item is null past the reward count and may be null for an id without
                    // item data. Either way the button's icon is cleared, so an old one does not
                    // remain.
                    const ItemDefine* item = k < rewards ? datas::GetItemData(int(m.rewardItems[size_t(k)])) : nullptr;
                    if (item) button->SetIcon(int(item->icon), item);
                    else button->SetIcon(0, nullptr);
                }
        lua.CallFunction("OnCloseStageMapWnd");
    });
}

void NoticesArea::OnActionResult(StageMessage message) {
    DecodeThenApply<ActionResultRecord>(message, DecodeMessageFields<ActionResultRecord>,
                                        [](const ActionResultRecord& m) {
        // Code 0 prints text 686. Other codes are offsets from 550, so code 4 prints text 554.
        NoticeLine(GetMsgString(m.code == 0 ? kTextActionDone : kTextActionResult + m.code));
    });
}

void NoticesArea::OnNoticeBox(StageMessage message) {
    DecodeThenApply<NoticeBoxRecord>(message, DecodeMessageFields<NoticeBoxRecord>, [this](const NoticeBoxRecord& m) {
        CSprite* own = context_.OwnCharacter();
        CWndManagerEx* windows = context_.Windows();
        // The box hangs on the own character, so without one nothing is created.
        if (!own || !windows) return;
        CWndBase* box = windows->CreateWnd(kNoticeBoxWnd, 0, 0, nullptr);
        if (!box) return;
        SetStaticText(windows->FindChild(box->handle, kNoticeBoxText),
                      FormatWithServerText(kTextNoticeBox, m.text, kNoticeBoxBytes).c_str());
        // The box shares kSlotInvitation with the trade invitation that cancelling kShowWindow
        // detaches, so that cancel takes this box down too.
        context_.AttachWndToObject(kSlotInvitation, own->handle, box->handle, kAttachCentre, kAttachCentre,
                                   kNoticeLifetime, 0, true);
    });
}

void NoticesArea::OnNoticeBox2(StageMessage message) {
    DecodeThenApply<NoticeBox2Record>(message, DecodeMessageFields<NoticeBox2Record>, [this](const NoticeBox2Record& m) {
        CSprite* own = context_.OwnCharacter();
        CWndManagerEx* windows = context_.Windows();
        if (!own || !windows) return;
        // Unlike the first notice box, this one clears the windows attached to objects before it
        // is created; they are gone even if the creation then fails.
        context_.DetachAllObjectWnds();
        CWndBase* box = windows->CreateWnd(kNoticeBox2Wnd, 0, 0, nullptr);
        if (!box) return;
        // Both buttons carry the message's value in appdata, so a click handler can read it from
        // the button without this message.
        for (int id : {kNoticeBox2First, kNoticeBox2Second})
            if (CWndBase* button = windows->FindChild(box->handle, id)) button->appdata = m.value;
        SetStaticText(windows->FindChild(box->handle, kNoticeBox2Text),
                      FormatWithServerText(kTextNoticeBox2, m.text, kNoticeBox2Bytes).c_str());
        context_.AttachWndToObject(kSlotNotice2, own->handle, box->handle, kAttachCentre, kAttachCentre,
                                   kNoticeLifetime, 0, true);
    });
}

void NoticesArea::OnNoticeWatchSet(StageMessage message) {
    DecodeThenApply<NoticeWatchSetRecord>(message, DecodeMessageFields<NoticeWatchSetRecord>,
                                          [this](const NoticeWatchSetRecord& m) { context_.SetNoticeValue(m.value); });
}

void NoticesArea::OnNoticeWatchOn(StageMessage message) {
    DecodeThenApply<NoticeWatchOnRecord>(message, DecodeMessageFields<NoticeWatchOnRecord>,
                                         [this](const NoticeWatchOnRecord& m) { context_.SetNoticeValue(m.value); });
}

// Switching off is the value 0; the message's content is not read.
void NoticesArea::OnNoticeWatchOff(StageMessage) { context_.SetNoticeValue(0); }

void NoticesArea::OnAutoFightCheckStop(StageMessage) {
    autoFightCheckStopped_ = true;
    context_.StopAutoFightCheck();
}

void NoticesArea::OnServerText(StageMessage message) {
    DecodeThenApply<ServerTextRecord>(message, DecodeMessageFields<ServerTextRecord>, [](const ServerTextRecord& m) {
        // The id and the selector choose the source of the banner. An id from 1 with selector 0
        // shows the client's own text, and id 0 with a nonzero selector shows the text sent along.
        // Other combinations show nothing.
        if (m.textId >= 1 && m.selector == 0) {
            GetStageUi().ShowServerBanner(GetMsgString(m.textId));
        } else if (m.textId == 0 && m.selector != 0) {
            const std::string text(m.text);
            GetStageUi().ShowServerBanner(text.c_str());
        }
    });
}

void NoticesArea::OnServerOption(StageMessage message) {
    DecodeThenApply<ServerOptionRecord>(message, DecodeMessageFields<ServerOptionRecord>,
                                        [this](const ServerOptionRecord& m) {
        // A value above the limit falls back to 0 and is not clamped: 40 is kept, 41 becomes 0.
        context_.SetServerOption(m.value > kServerOptionMax ? 0 : m.value);
    });
}

void NoticesArea::OnToggleOption(StageMessage) { toggledOption_ = toggledOption_ ? 0 : 1; }

// ---- the second password ----

int64_t NoticesArea::LockoutLeft() const {
    if (lockoutSeconds_ <= 0) return 0;
    // A wall clock set back counts as no time passed; the left seconds never exceed the lockout.
    const int64_t passed = std::max<int64_t>(0, ClockWallSeconds() - lockoutStart_);
    return passed >= lockoutSeconds_ ? 0 : lockoutSeconds_ - passed;
}

// A new lockout replaces a running one and counts from now; the two are not added up.
void NoticesArea::StartLockout(int64_t seconds) {
    lockoutSeconds_ = seconds;
    lockoutStart_ = ClockWallSeconds();
}

void NoticesArea::AskPassword() { CallScript("CreateSafeVerifyWnd"); }

// The gate in front of protected actions. kLetThrough means that the caller goes on at once. With
// the other results it must stop: kAsked and kResent leave the action pending for
// OnSafeVerifyResult to resume, and kRefused comes with a notice or an already open window. The
// lockout is tested before the verified state, so it also holds back a password that was accepted
// earlier.
int NoticesArea::CheckSafeVerify(int action) {
    if (!IsSafeVerifySet()) return kLetThrough;
    if (lockoutSeconds_ > 0) {
        const int64_t left = LockoutLeft();
        if (left > 0) {
            NoticeLine(MsgStringF(kTextLockout, int(left)));
            return kRefused;
        }
        lockoutSeconds_ = 0;
    }
    // The run's record may say verified while this object does not yet. The digits kept from the
    // earlier entry are then sent again without asking the player, and the server's answer resumes
    // the action.
    SafeVerifyRun& run = GetSafeVerifyRun();
    if (run.verified) {
        if (verified_) return kLetThrough;
        pendingAction_ = action;
        SendSafeVerify();
        return kResent;
    }
    // kPendingAction means that the caller asks again for the action already waiting, so the
    // stored kind must not be overwritten by it.
    if (action != kPendingAction) pendingAction_ = action;
    CWndManagerEx* windows = context_.Windows();
    // The window that waits for the password is hidden and disabled meanwhile. Its handle is noted
    // so that it can be found again; the kShowWindow row shows it once the password is accepted.
    if (action == kShowWindow)
        if (CWndBase* wnd = windows ? windows->GetWnd(context_.SafeVerifyWnd()) : nullptr) {
            wnd->Show(false);
            wnd->Enable(false);
            context_.SetPasswordHiddenWnd(wnd->handle);
        }
    CWndBase* open = WindowOfLuaGlobal(windows, "WND_SAFEVERIFY");
    if (!open) {
        AskPassword();
        return kAsked;
    }
    // The global can hold a window of another definition. A notice is enough when the password
    // window itself is open; otherwise it is asked for. The result is kRefused in both cases.
    if (open->definitionId == kSafeVerifyWndDef) NoticeLine(GetMsgString(kTextWindowOpen));
    else AskPassword();
    return kRefused;
}

void NoticesArea::OnSafeVerifyResult(StageMessage message) {
    DecodeThenApply<SafeVerifyResultRecord>(message, DecodeMessageFields<SafeVerifyResultRecord>,
                                            [this](const SafeVerifyResultRecord& m) {
        SafeVerifyRun& run = GetSafeVerifyRun();
        if (m.result == 0) {
            run.verified = true;
            verified_ = true;
            // The action is taken out before it is resumed. Resuming may run scripts that come
            // back to CheckSafeVerify and store a new pending action, which clearing afterwards
            // would erase.
            const int action = pendingAction_;
            pendingAction_ = 0;
            ResumeVerifiedAction(action);
            return;
        }
        // A refusal withdraws an earlier acceptance in both places, so the next protected action
        // asks again.
        run.verified = false;
        verified_ = false;
        // A lockout drops the pending action. A refusal without one keeps it, so that a correct
        // second try still resumes what the player wanted.
        if (m.lockoutSeconds >= 1) {
            StartLockout(m.lockoutSeconds);
            pendingAction_ = 0;
            NoticeLine(MsgStringF(kTextLockout, int(m.lockoutSeconds)));
            return;
        }
        NoticeLine(GetMsgString(kTextAskAgain));
        AskPassword();
    });
}

void NoticesArea::OnSafeVerifyPictures(StageMessage message) {
    DecodeThenApply<SafeVerifyPicturesRecord>(message, DecodeSafeVerifyPictures,
                                              [this](const SafeVerifyPicturesRecord& m) {
        // Load takes the set as a whole, so after a bad picture the keypad still shows the earlier
        // set, if there was one.
        if (!keypad_.Load(m.frames)) TraceRecord("SafeVerify:badPicture", nullptr, 0);
    });
}

void NoticesArea::OnCaptcha(StageMessage message) {
    DecodeThenApply<CaptchaRecord>(message, DecodeCaptcha,
                                   [](const CaptchaRecord& m) { GetStageUi().ShowCaptchaWnd(m.a, m.b, m.picture); });
}

// The remembered window is read from the context at this moment and goes to the row as a handle. A
// kind without a row or without a resume function is ignored.
void NoticesArea::ResumeVerifiedAction(int action) {
    if (const VerifiedActionRow* row = VerifiedActionOf(action); row && row->resume)
        row->resume(context_, context_.Windows(), context_.SafeVerifyWnd());
}

// kPendingAction stands for the stored action. The stored kind is not cleared here, so a caller
// that gives it up for good uses CancelPendingVerifiedAction.
void NoticesArea::CancelVerifiedAction(int action) {
    if (action == kPendingAction) action = pendingAction_;
    if (const VerifiedActionRow* row = VerifiedActionOf(action); row && row->cancel) row->cancel(context_);
}

void NoticesArea::CancelPendingVerifiedAction() {
    // The cancel runs first because it needs the kind that the next line clears.
    CancelVerifiedAction(pendingAction_);
    pendingAction_ = 0;
}

void NoticesArea::OpenSafeVerifyChange() {
    // Uses the same test as SendSafeVerifyChange, so the window opened fits the request that
    // follows: changing a password or setting the first one.
    CallScript(IsSafeVerifySet() ? "CreateSafeVerifyChangeWnd" : "CreateSafeVerifyChangeWnd2");
}

// The digits stay in the run's record after sending, because CheckSafeVerify may have to send them
// again. False means that the text was refused or the request was not sent; a refused text leaves
// the earlier digits in place.
bool NoticesArea::EnterSafeVerify(const char* text) {
    SafeVerifyRun& run = GetSafeVerifyRun();
    SafeVerifyDigits digits;
    if (!DigitsOrTrace(text, digits)) return false;
    run.password = digits;
    run.entered = true;
    // The record has its own copy now, so the digits are wiped from the stack.
    WipeSafeVerifyDigits(digits);
    return SendSafeVerify();
}

bool NoticesArea::SendSafeVerify() {
    const SafeVerifyDigits& password = GetSafeVerifyRun().password;
    // No digits were entered yet, or they were wiped when the password was removed; there is
    // nothing to send.
    if (password.count == 0) return false;
    auto field = SafeVerifyDigitField(password);
    const bool sent = SendFixedRequest(kSafeVerifyLayout, {password.count, std::span<const uint8_t>(field)});
    // The field is another copy of the digits and is overwritten once the request has been made
    // from it. The result is kept in a variable so that this can happen before the return.
    std::fill(field.begin(), field.end(), uint8_t(0));
    return sent;
}

// Takes the digits from the caller and leaves the run's record alone. The local state changes when
// the server reports the removal through OnSystemMessage.
bool NoticesArea::SendSafeVerifyDelete(const char* text) {
    SafeVerifyDigits digits;
    if (!DigitsOrTrace(text, digits)) return false;
    auto field = SafeVerifyDigitField(digits);
    const bool sent = SendFixedRequest(kSafeVerifyDeleteLayout, {digits.count, std::span<const uint8_t>(field)});
    WipeSafeVerifyDigits(digits);
    std::fill(field.begin(), field.end(), uint8_t(0));
    return sent;
}

// The meaning of the first text depends on the state: the account password while no second
// password is set, the old digits afterwards. The second text holds the new digits in both cases
// and is parsed first, so a bad one sends nothing.
bool NoticesArea::SendSafeVerifyChange(const char* first, const char* second) {
    SafeVerifyDigits next;
    if (!DigitsOrTrace(second, next)) return false;
    auto nextField = SafeVerifyDigitField(next);
    bool sent = false;
    if (!IsSafeVerifySet()) {
        // The first text is the account password; its digest goes out, or nothing for an
        // account name with "@" (a web account).
        std::array<uint8_t, 33> digest{};
        if (!std::strchr(GetLoginState().account, '@')) {
            Md5Context md5;
            Md5Init(md5);
            // A null first text is hashed as an empty one, and strlen is not called on it.
            Md5Update(md5, first ? first : "", first ? std::strlen(first) : 0);
            char hex[2 * kMd5Size + 1] = {};
            Md5FinalHex(md5, hex);
            // The 16-byte MD5 digest is 32 hex characters. They fill bytes 0 to 31 of the field,
            // and byte 32 stays 0 as the terminator.
            std::memcpy(digest.data(), hex, 2 * kMd5Size);
        }
        sent = SendFixedRequest(kSafeVerifySetLayout,
                                {std::span<const uint8_t>(digest), next.count, std::span<const uint8_t>(nextField)});
    } else {
        SafeVerifyDigits old;
        // If the old digits are refused, sent stays false, and control still reaches the wiping
        // below.
        if (DigitsOrTrace(first, old)) {
            auto oldField = SafeVerifyDigitField(old);
            sent = SendFixedRequest(kSafeVerifyChangeLayout, {old.count, std::span<const uint8_t>(oldField), next.count,
                                                              std::span<const uint8_t>(nextField)});
            std::fill(oldField.begin(), oldField.end(), uint8_t(0));
        }
        WipeSafeVerifyDigits(old);
    }
    // Reached from both branches, whether or not a request went out, so the new digits do not stay
    // in these locals.
    WipeSafeVerifyDigits(next);
    std::fill(nextField.begin(), nextField.end(), uint8_t(0));
    return sent;
}
