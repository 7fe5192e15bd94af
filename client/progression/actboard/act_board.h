// The activity board ("WND_ACTBOARD"): the current events on buttons at the left and one page
// per event (login rewards, online rewards, activity links, exchange groups, the battle pass).
// It opens by itself on entering the world unless the player hid it for the calendar day, and
// its reward mark on the command bar shows while a login or online reward waits. The window and
// its pages are the scripts'; the board fills lists and texts by control id.
#pragma once
#include <cstdint>

class ProgressionRecords;
class CWndBase;
struct ActBoardEntry;

class CActBoard {
public:
    // Controls of "WND_ACTBOARD".
    static constexpr int kList = 16202, kFirstRowControl = 16190, kLastRowControl = 16197;
    static constexpr int kHideCheck = 16229, kHideLabel = 16230, kHideLabelText = 4070;
    static constexpr int kLoginPage = 16211, kLoginDayText = 16212, kLoginList = 16213, kLoginFirst = 16221,
                         kLoginLast = 16227;
    static constexpr int kOnlinePage = 16231, kOnlineText = 16232, kOnlineList = 16233, kOnlineFirst = 16241,
                         kOnlineLast = 16247;
    static constexpr int kLinkPage = 16250, kLinkList = 16251, kLinkFirst = 16253, kLinkLast = 16258;
    static constexpr int kExchangePage = 16260, kExchangeList = 16261, kExchangeFirst = 16264, kExchangeLast = 16275;
    // Controls of "WND_COMMAND": the board's button and the reward mark inside it.
    static constexpr int kBoardButton = 16199, kRewardMark = 16198;
    // Texts: the login page's month line and the first month's name, the online page's minutes,
    // the link buttons' label.
    static constexpr int kLoginMonthText = 3830, kFirstMonthName = 3244, kOnlineMinutesText = 3827, kLinkLabel = 3004;
    // The modules of the login and online rewards.
    static constexpr int kLoginModule = 2, kOnlineModule = 6;
    static constexpr int64_t kCheckSeconds = 2;
    static constexpr const char* kOpenSortGlobal = "WND_ACTBOARD_OPEN_SORT";

    // Init is run.
    explicit CActBoard(ProgressionRecords& records) : records_(records) { Init(); }
    CActBoard(const CActBoard&) = delete;
    CActBoard& operator=(const CActBoard&) = delete;

    void Init();
    // On entering the world: "CreateActBoardWnd" unless created before or hidden today.
    void Create();
    // Once per in-game tick: every 2 seconds the day check and the reward mark.
    void Update();
    // game.initActBoardListBtn.
    void InitListButtons();
    // game.onClickActBoardListBtn.
    void OnClickListButton();
    // game.openActBoardTypeWnd.
    void OpenTypeWnd();
    // game.updateABLoginRawardData, game.updateABOnlineRawardData.
    void FillLoginRewardPage();
    void FillOnlineRewardPage();
    void FillLinkPage();
    void FillExchangePage();
    // game.toggleActBoardHideToday: the window (a check box) ticked hides the board for today.
    void ToggleHideToday(uint32_t handle);

    // The calendar date YYYYMMDD of a time in the process time zone (0 when it has none).
    static int32_t DateOf(int64_t seconds);
    // The board is hidden for the date of the last check.
    bool HiddenToday() const;
    // The reward mark's state: a login or online reward can be claimed.
    bool RewardWaits() const;

    bool created() const { return created_ != 0; }
    int32_t lastDate() const { return lastDate_; }
    int64_t lastCheckTime() const { return lastCheckTime_; }

private:
    CWndBase* Window() const;
    CWndBase* Control(int id) const;
    // A page exists and is shown.
    CWndBase* ShownPage(int id) const;
    // Controls first..last: their data dropped, hidden (and given the text when not 0).
    void ResetControls(int first, int last, int textId);
    void FillRewardDays(int first, int last, int listId, bool (*hasDay)(int));
    void SaveHideDate(int32_t date);

    ProgressionRecords& records_;
    uint8_t loginBuilt_ = 0, onlineBuilt_ = 0, linkBuilt_ = 0, exchangeBuilt_ = 0;
    uint8_t created_ = 0;
    int32_t lastDate_ = 0;
    int64_t lastCheckTime_ = 0;
};
