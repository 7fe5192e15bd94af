// The item-mall area of the game world: the server's mall records kept in the Mall table (read by
// datas::GetMallData), the limited-sale counts, the mall bag, the point balance, the pages of the
// mall list in the server's order, the favourites file, and the requests that open the mall, buy,
// give and take goods.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/stage/mall/mall_rows.h"
#include "client/stage/net/msg_reader.h"

class CItems;
class CSprite;
class ISocialRecords;
struct MallDefine;

// Mall ids 3901 to 3916 stand for another entry of the same goods.
constexpr int kMallAliasFirst = 3901, kMallAliasLast = 3916;
// Record flags: the four limited-sale kinds, and the flags that hide a record from the search.
constexpr uint32_t kMallLimitedFlags = 0x3C00, kMallHiddenFlags = 0x3CC0;
constexpr int kMallBagSize = 10;
constexpr int kMallFavoritesMax = 100;
// The favourites page's kind.
constexpr int kMallFavoritesPage = 21;
// The mall's lists: 12602 on the house and paper-doll pages, 12404 on the others.
constexpr int kMallFittingList = 12602, kMallList = 12404;

// The mall id an alias stands for: the first id outside the aliases (from 1) whose record has the
// same item, bundle count and third key and none of the hiding flags; any other id, an alias
// without a record or without a match, unchanged.
int ResolveMallId(int mallId);
// The first mall id (from 1) of the goods that is not hidden; 0 when none.
int FindMallItemId(uint32_t itemId, uint32_t bundleCount, uint32_t thirdKey);
// The badge of a record's flags: 1 for 0x400, 2 for 0x800, 3 for 0x1000, 4 for 0x2000, else 0.
int MallBadge(uint32_t flags);
// Checks a date text of exactly ten digits (year 0..99, month 1..12, day 1..31, hour 0..23,
// minute 0..59) and gives it as "20yy/mm/dd hh:mm"; false (out untouched) otherwise.
bool MallDateText(const char* digits, std::string* out);

// The favourites file's text: one "[FAVORITES]" section a favourite with its "ID = n" line.
std::string FormatMallFavorites(const std::vector<int>& ids);
// The path of the account's favourites file ("save/data/mall_<account>.ini"); "" for an account
// name that cannot be part of a file name.
std::string MallFavoritesPath(const char* account);
// Tests: the next writes of the favourites file fail as a failed rename would.
void SetMallFavoritesWriteFaultForTests(bool fail);

class MallArea {
public:
    // What the mall area reads and does outside itself.
    class Context {
    public:
        virtual ~Context() = default;
        virtual CSprite* OwnCharacter() = 0;
        virtual CItems& OwnItems() = 0;
        virtual bool IsBagRented() = 0;
        virtual int32_t BagCapacity() = 0;
        // The second-password gate for an action kind: 1 lets the action go on.
        virtual int CheckSafeVerify(int actionKind) = 0;
        virtual ISocialRecords& Social() = 0;
        // The page was shown anew: the time of the last mall refresh becomes now.
        virtual void MallPageShown() = 0;
    };

    explicit MallArea(Context& context) : context_(context) {}
    ~MallArea();
    MallArea(const MallArea&) = delete;
    MallArea& operator=(const MallArea&) = delete;

    // The message handlers (stage_messages.def, area Mall).
    void OnAutoMallData(StageMessage message);
    void OnMallItemUpdate(StageMessage message);
    void OnMallBagList(StageMessage message);
    void OnMallPoints(StageMessage message);
    void OnMallRecordList(StageMessage message);

    // The mall ids of a page kind in the page's order (sort value, smallest first, equal values in
    // id order; kinds 24 and 25 take page kind 15 too), sold-out limited goods left out.
    std::vector<int> PageMallIds(int pageKind) const;
    // Fills the current list of WND_MALL with the page (21: the favourites) when the window exists.
    void RefreshMallPage(int pageKind);
    // The page (main, sub) of the mall layout becomes the current one and is shown.
    void SetMallPage(int mainPage, int subPage);
    void BuildMallPage(int mainPage, bool first);
    // The mall opens: out-id 301, its tabs, the current page, the pending coins.
    void InitItemMall();
    // The rows the list was last filled with.
    const std::vector<MallListRow>& Rows() const { return rows_; }
    int CurrentPageKind() const { return pageKind_; }

    // Requests: buy the selected goods (count 1 to 100, after the second password), the gift's
    // mall id and receiver and the gift itself, the mall opening, the refresh of the mall data,
    // taking an entry of the mall bag (0 to 9) to a target.
    void SendMallBuy(int count);
    void MallGiveCheckAgain(int mallId);
    void SetMallGiveName(const char* name);
    const char* GetMallGiveName() const { return giftName_; }
    int GiftMallId() const { return giftId_; }
    void SendMallGive();
    void SendMallOpen();
    void RequestMallRefresh();
    void TakeMallBagItem(int index, int target);

    // The favourites (the current account's file).
    void LoadMallFavorites();
    void SaveMallFavorites();
    void MallAddMyFavorites();
    void MallDelMyFavorites();
    const std::vector<int>& Favorites() const { return favorites_; }

    // The mall bag's entry (0 to 9; another index gives entry 0).
    const MallBagEntryRecord& GetMallBagEntry(int index) const;
    // The point balance less the points counted beside it, never below 0.
    int32_t GetMallPointBalance() const;
    uint32_t PointBalance() const { return points_; }
    void SetPendingPoints(int64_t points) { pendingPoints_ = points; }
    // A limited record's (bought, limit); false when the record is not limited.
    bool LimitOf(int mallId, uint32_t* bought, int32_t* limit) const;
    bool IsSoldOut(int mallId) const;

    // The auto-play purchase list: the goods of the page kinds the robot may buy (13, 14, 16, 19,
    // 23, 26, 28, 29, 30, 31 and 35) in MallItemLess order, each with the amount the robot's pair
    // list (the variable AM_INT2LIST_MALLITEM) held for it when positive, else 0, become the robot's
    // list, and list 10102 of WND_AUTOMALL shows them (name and prefix padded to 38 columns, bundle
    // count, price, amount) at its old scroll position. Nothing without the window or the list.
    void LoadAutoMallItems();
    // Page kind, then sort value, both smallest first (a missing record sorts first).
    static bool MallItemLess(int a, int b);
    // The index of the mall id in the robot's pair list; -1 when absent.
    static int FindAutoMallItemIndex(int mallId);

    // Replaces the buffer's ten date digits by text 1943 with the date; false (buffer unchanged)
    // for a text that is not a valid date.
    static bool FormatMallDate(std::string& buffer);

private:
    // The list of the current main page (MallMainPage).
    int CurrentListControl() const;
    int SelectedMallId(int control) const;
    void ApplyAutoMallState();
    MallListRow RowOf(int mallId, const MallDefine& record) const;

    Context& context_;
    // Limited records: mall id -> (bought, limit).
    std::unordered_map<int, std::pair<uint32_t, int32_t>> limited_;
    std::array<MallBagEntryRecord, kMallBagSize> bag_{};
    uint32_t points_ = 0;
    int64_t pendingPoints_ = 0;
    int pageKind_ = 0;
    int giftId_ = 0;
    char giftName_[33] = {};
    std::vector<int> favorites_;
    std::vector<MallListRow> rows_;
    // The table holds the server's records (freed with the area).
    bool serverMall_ = false;
};
