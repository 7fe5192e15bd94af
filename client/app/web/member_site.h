// The maker's member web site as the client reaches it: the hosts and the browser program of
// "web.ini", the page addresses per server platform, and the enciphered member-page token.
#pragma once
#include <string>
#include <string_view>

// [WEB] of the read-only "web.ini" beside the program.
struct MemberSiteSettings {
    std::string productionHost;
    std::string testHost;
    int testPort = 9443;
    std::string browser = "xdg-open";
    std::string storePage;  // the store's fixed home page (StorePage)
};
MemberSiteSettings ReadMemberSiteSettings();
// Tests read another file ("" returns to the one beside the program).
void SetWebSettingsFile(const std::string& path);

enum class MemberPageKind { WebLogin, Member, Login };
// The page of a platform (0 production, 1 inside test, 2 outside test) with its parameter
// (the provider of a web login, the token of a member page; a login page has none) and the
// language tag, at most 1023 bytes; "" when the platform's host is not set.
std::string MemberPageAddress(MemberPageKind kind, int platform, const MemberSiteSettings& settings,
                              const std::string& parameter, const std::string& languageTag);

// Every byte other than ASCII letters, digits, '-', '.', '_' and '~' as '%' and two upper-case
// hexadecimal digits.
std::string UrlEncode(std::string_view text);
// A plain token text enciphered with the member token key of keys.ini and URL-encoded; "" for
// a text the cipher refuses (over 512 bytes).
std::string EncipherMemberToken(const std::string& plain);
// The member page's token: "account*@*text" (at most 127 bytes) enciphered with the member
// token key of keys.ini and URL-encoded; "" when the cipher refuses the text.
std::string MemberPageToken(const std::string& account, const std::string& text);
