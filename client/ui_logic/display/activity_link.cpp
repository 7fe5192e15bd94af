// The activity board's web links.
#include "client/ui_logic/display/activity_link.h"

#include <cstring>

#include "client/app/settings/login_state.h"
#include "client/app/web/member_site.h"
#include "client/data/tables/achievement_tables.h"
#include "client/stage/stage_proc.h"
#include "engine/util/client_utils.h"
#include "engine/util/page_opener.h"

namespace {

// Replaces every occurrence of `from` (not empty) in text by `to`, scanning past each
// replacement so that a name containing a placeholder is not expanded again.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes at the end of the inserted text: with "{account}" found at 4 and replaced
    // by "ab", it goes on from 6.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::string ExpandActivityUrl(std::string_view url, std::string_view account, std::string_view charName, int serverId) {
    std::string out(url);
    if (out.find('{') == std::string::npos) return out;
    ReplaceAll(out, "{account}", UrlEncode(account));
    ReplaceAll(out, "{charname}", UrlEncode(charName));
    // Server 7 gives "SET-7". Unlike the two names, this text is inserted without encoding, as it
    // holds only letters, a hyphen and the number.
    ReplaceAll(out, "{setid}", "SET-" + std::to_string(serverId));
    return out;
}

bool OpenActivityLink(int id) {
    const ActivityURLDefine* record = datas::GetActivityURLData(id);
    if (!record) return false;
    const char* link = record->url;
    if (!link || !link[0]) return false;
    const LoginState& login = GetLoginState();
    // The length is bounded by the array, so an account that fills it without a terminating null
    // is not read past its end.
    const std::string_view account(login.account, strnlen(login.account, sizeof login.account));
    const char* name = "";
    if (CurrentStageProc && CurrentStageProc->OwnCharacter()) name = CurrentStageProc->Character().Own().name;
    const std::string address = ExpandActivityUrl(link, account, name, login.serverId);
    // The test is made on the expanded address, so it covers the inserted values as well as the
    // table's link, and it has to stay after the expansion.
    if (!IsOpenablePageAddress(address)) {
        TraceRecord("ActivityLinkRefused", nullptr, id);
        DebugPrintMonitor("activity link %d refused: not a web address\n", id);
        return false;
    }
    // The result is the page opener's own, so false can also mean that the browser was not
    // started.
    return OpenPageInBrowser(ReadMemberSiteSettings().browser, address);
}
