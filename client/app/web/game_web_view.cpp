// The member-site pages in the user's browser program.
#include "client/app/web/game_web_view.h"

#include <filesystem>
#include <system_error>

#include "client/app/gameWnd.h"
#include "client/app/procs/login_connection.h"
#include "client/app/web/member_site.h"
#include "client/app/web/remembered_login.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/util/page_opener.h"

// Stands in for an embedded browser by tracking only a created flag and three callbacks, while
// pages go to an external program. The size, folder and private-mode arguments have no effect, and
// Close makes Create return 0 again.
int GameWebView::Create(int, int, int, int, const std::u16string&, bool) {
    if (created_) return 1;
    created_ = true;
    return 0;
}

bool GameWebView::Navigate(const std::string& address) {
    return OpenPageInBrowser(ReadMemberSiteSettings().browser, address);
}

void GameWebView::Show(bool shown) {
    if (!shown) return;
    const char* text = LoginText(kTextPageOpenedInBrowser);
    CGameWnd* game = GetGameWnd();
    if (*text && game) ShowLoginBox(game->wndManager_.get(), text, 0, nullptr);
}

void GameWebView::Close() {
    created_ = false;
    onMessage_ = nullptr;
    onNavigated_ = nullptr;
    onClose_ = nullptr;
}

bool GameWebView::DeleteSocialLoginData() {
    const std::string base = UserDataFolder();
    if (base.empty()) return false;
    const std::filesystem::path folder = std::filesystem::path(base) / "GameWebView" / "SocialLogin";
    std::error_code error;
    // The status is that of the entry itself, so a symbolic link is not followed. Absence is
    // tested before the error because a missing path may also set the error code.
    const auto status = std::filesystem::symlink_status(folder, error);
    if (status.type() == std::filesystem::file_type::not_found) return true;
    if (error) return false;
    std::filesystem::remove_all(folder, error);
    return !error;
}
