// The checks of the login and character server-message fuzz targets: a decoded record keeps the
// limits its message sets; a refused or short message leaves the record untouched.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "client/app/net/login_messages.h"
#include "engine/core/path.h"

namespace login_fuzz {
template <size_t N>
void CheckText(const char (&text)[N]) {
    if (strnlen(text, N) >= N) __builtin_trap();
}

inline int DecodeAndCheck(std::span<const LoginMessageEntry> table, const uint8_t* data, size_t size) {
    LoginServerMessage out = NoticeMessage{0xBEEF, 7};
    DecodeResult r = DecodeLoginServerMessage(table, data, size, out);
    if (r != DecodeResult::Decoded) {
        if (!std::holds_alternative<NoticeMessage>(out) || std::get<NoticeMessage>(out).textId != 0xBEEF) __builtin_trap();
        return 0;
    }
    if (const auto* m = std::get_if<LoginResultMessage>(&out)) {
        if (m->code == 0 && size < 802) __builtin_trap();
        if (m->channelLoads.size() > m->channelCount) __builtin_trap();
        if (m->code == 0 && m->channelLoads.size() > (size - 802) / 4) __builtin_trap();
        if (m->paramText.size() > size) __builtin_trap();
        CharSlotInfo info[3];
        FillCharSlotInfo(*m, info, [](const uint32_t skills[9]) { return std::string(40, char('A' + skills[8] % 26)); });
        for (const auto& i : info) CheckText(i.classTitle);
        for (const auto& s : m->account.slots) {
            CheckText(s.name);
            CheckText(s.account);
            CheckText(s.caption);
        }
    } else if (const auto* a = std::get_if<AnnouncementMessage>(&out)) {
        if (a->text.size() + 10 > size) __builtin_trap();
    } else if (const auto* t = std::get_if<LoginTokenMessage>(&out)) {
        if (t->account.size() > 21 || t->token.size() + 23 > size) __builtin_trap();
    } else if (const auto* c = std::get_if<CreateResultMessage>(&out)) {
        if (c->record.slot > 2 || (c->code == 0 && size < 190)) __builtin_trap();
        CheckText(c->record.name);
    } else if (const auto* e = std::get_if<EnterResultMessage>(&out)) {
        CheckText(e->address);
        if (e->code == 0 && (e->port == 0 || size < 32)) __builtin_trap();
    } else if (const auto* p = std::get_if<PictureNoticeMessage>(&out)) {
        CheckText(p->name);
        // The name becomes a file name under the picture folder: one component by the path
        // layer's own rule (a double-byte character's trail byte may be a backslash).
        if (p->name[0] && !IsSafePathName(p->name, PathNameKind::SingleComponent)) __builtin_trap();
    }
    return 0;
}
}  // namespace login_fuzz
