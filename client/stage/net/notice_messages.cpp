// Decoders of the server's texts, notices, NPC talk and second-password messages.
#include "client/stage/net/notice_messages.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kTalkRewardBlock = 6 * 8;

}  // namespace

void DecodeNpcTalk(MsgReader& r, NpcTalkRecord& o) {
    DecodeMessageFields(r, o);
    if (!r.ok()) return;
    // The option values and the words after them that nothing reads.
    const size_t n = o.optionCount;
    r.span(kNpcTalkOptionsAt, 8 * n, "options");
    for (size_t k = 0; k < std::min<size_t>(n, NpcTalkRecord::kOptionsUsed); ++k)
        o.options[k] = r.u32(kNpcTalkOptionsAt + 4 * k, "option");
    if (!r.ok()) return;
    // The strings: each ends at its zero byte; a string that runs to the message end leaves no
    // room for the reward block, which then fails the reader below.
    size_t at = kNpcTalkOptionsAt + 8 * n;
    std::vector<std::string> strings;
    for (size_t k = 0; k < o.stringCount && at < r.size(); ++k) {
        const StageMessage rest = r.rest(at, "string");
        const auto zero = std::find(rest.begin(), rest.end(), uint8_t(0));
        strings.emplace_back(reinterpret_cast<const char*>(rest.data()), size_t(zero - rest.begin()));
        at += size_t(zero - rest.begin()) + (zero != rest.end() ? 1 : 0);
    }
    // Pairs of a slot number in decimal and its text; an odd last string is ignored.
    for (size_t k = 0; k + 1 < strings.size(); k += 2) {
        NpcTalkRecord::TalkText pair;
        const std::string& key = strings[k];
        if (!key.empty() && key.size() <= 9 && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
            pair.slot = std::stoll(key);
        pair.text = strings[k + 1];
        o.texts.push_back(std::move(pair));
    }
    r.span(at, kTalkRewardBlock, "rewards");
    for (int k = 0; k < NpcTalkRecord::kRewards; ++k) {
        o.rewardItems[size_t(k)] = r.u32(at + 8 * size_t(k), "reward item");
        o.rewardCounts[size_t(k)] = r.u32(at + 8 * size_t(k) + 4, "reward count");
    }
}

void DecodeCaptcha(MsgReader& r, CaptchaRecord& o) {
    DecodeMessageFields(r, o);
    if (r.ok()) o.picture = r.span(MsgFields<CaptchaRecord>::kEnd, o.size, "picture");
}

void DecodeSafeVerifyPictures(MsgReader& r, SafeVerifyPicturesRecord& o) {
    DecodeMessageFields(r, o);
    if (!r.ok()) return;
    uint64_t total = 0;
    for (uint32_t size : o.sizes) total += size;
    constexpr size_t kFramesAt = MsgFields<SafeVerifyPicturesRecord>::kEnd;
    if (total > r.size() - kFramesAt) {
        r.Fail(kFramesAt, "pictures");
        return;
    }
    size_t at = kFramesAt;
    for (size_t k = 0; k < o.frames.size(); ++k) {
        o.frames[k] = r.span(at, o.sizes[k], "picture");
        at += o.sizes[k];
    }
}
