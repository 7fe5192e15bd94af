// The member site's pages: where the design shows them in an embedded browser over the game
// window, this client opens them in the user's own browser program and says so in an in-game
// message. The interface stays the embedded browser's, so its owners read the same.
#pragma once
#include <functional>
#include <string>

class GameWebView {
public:
    GameWebView() = default;
    ~GameWebView() { Close(); }
    GameWebView(const GameWebView&) = delete;
    GameWebView& operator=(const GameWebView&) = delete;

    // Makes no window: 0 (success), 1 when already created.
    int Create(int x, int y, int width, int height, const std::u16string& userDataFolder, bool inPrivate);
    void SetWebMessageCallback(std::function<void(const std::string&)> callback) { onMessage_ = std::move(callback); }
    void SetNavigationCompletedCallback(std::function<void(bool)> callback) { onNavigated_ = std::move(callback); }
    void SetCloseCallback(std::function<void()> callback) { onClose_ = std::move(callback); }
    // Opens the address in the browser program of the web settings.
    bool Navigate(const std::string& address);
    // Showing puts text 90001 (the page has opened in the web browser) into a message box of the
    // game window; nothing becomes modal, so the count of shown browsers stays 0.
    void Show(bool shown);
    // Clears the callbacks; the object can be created again.
    void Close();

    // Removes "$XDG_DATA_HOME/GameWebView/SocialLogin": true when it was absent or is gone.
    static bool DeleteSocialLoginData();
    // Browsers shown modally over the game window: always 0 here.
    static int ShownCount() { return 0; }

    bool created() const { return created_; }

private:
    bool created_ = false;
    std::function<void(const std::string&)> onMessage_;
    std::function<void(bool)> onNavigated_;
    std::function<void()> onClose_;
};

// The client text shown when a page opened in the browser program.
constexpr int kTextPageOpenedInBrowser = 90001;
