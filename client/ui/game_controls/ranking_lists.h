// The lists of the player's long-term records and of the social rankings: achievements and their
// conditions, the collection book's two pages, crowns, prestige ranks, the block list, guild
// members and contributions, the hit parades of players and guilds, the guild-versus-guild
// schedule and the world boss's information and ranking. Rows are tables of centred columns
// read from typed row records and the data tables; the own player's achievement values and the
// world-boss list come through UiRecordServices.
#pragma once
#include <cstdint>
#include <string>

#include "client/ui/wnd/wnd_list.h"
#include "engine/core/seam_list.h"

// ---- shared conventions ----

// y_c of a cell: (cell height - 1 - wide glyph height) / 2 in the current font.
int RankRowCentredY(int cellHeight);
// "Centred in (x, w)": x + (w - width) / 2; "centred at x": x - width / 2.
int64_t CentredIn(const char* text, int64_t x, int64_t w);
int64_t CentredAt(const char* text, int64_t x);
// The display state of a row: the cursor shows as down on a checked row (and as normal on others
// when hoverAsNormal), always or only in check lists.
enum class RankStateRule : uint8_t { Always, InCheckLists, AlwaysKeepHover, InCheckListsKeepHover, Current };
int RankDisplayState(const CWndList& list, const ListItem* item, RankStateRule rule);

// ---- what the lists ask of the world and the features ----

// A world-boss record as the information list shows it.
struct WorldBossInfoRecord {
    char name[33] = {};
    char text2[33] = {};
    char text3[9] = {};
    char text4[33] = {};
    uint8_t alive = 0;
};

// The world-boss list's records (the player's achievement values come from the own character,
// UiOwnCharacterServices).
class UiRecordServices {
public:
    virtual ~UiRecordServices() = default;
#define UI_RECORD_OP SEAM_VIRTUAL
#include "client/ui/wnd/game_service_ops.def"
#undef UI_RECORD_OP
};

// ---- records ----

struct AchRow {
    uint8_t isNew = 0;
    uint8_t completed = 0;
    int32_t achievementId = 0;  // the achievement record, looked up by id when drawn
    uint8_t progress = 0;       // 0..100
};
struct AchCondRow {
    uint8_t met = 0;  // 1 when the condition is met
    int32_t achievementId = 0;  // the condition's achievement record, by id
};
struct CltnScoreRow {
    int32_t bracket = 0;
    int32_t first[5] = {};
    int32_t second[5] = {};
    uint16_t layoutKind = 0;
};
struct CltnRow {
    uint8_t done = 0;
    int32_t textId = 0;
    int32_t collectionId = 0;
};
struct CrownRow {
    int32_t id = 0;
    uint8_t equipped = 0, isNew = 0, owned = 0;
};
struct PrestigeRow {
    int32_t unused = 0;
    int32_t id = 0;
    int32_t value = 0;
};
// A guild member's row (and each of its cells): the member's id and the values the list sorts by,
// copied from the member record.
struct GuildMemberRow {
    uint8_t active = 0;
    uint32_t memberId = 0;
    int32_t days = 0;
    char name[34] = {};
    uint8_t cls = 0, rank = 0;
};
struct ContribRow {
    int32_t contribId = 0;  // the contribution definition (GcontribDefine) by id
    int32_t count = 0;
    int32_t limit = 0;
};
struct HitParadeRow {
    int32_t rank = 0;  // 0-based
    uint32_t type = 0;
    char name[36] = {};
    int32_t valueA = 0, valueB = 0;
    uint64_t mainValue = 0;
    int32_t cls = 0;
};
struct GvGBattleRow {
    int32_t battleId = 0;
    int32_t round = 0;
    int32_t value = 0;
    int32_t date = 0;  // year x 10000 + month x 100 + day
    int32_t start1 = 0, end1 = 0, start2 = 0, end2 = 0;  // minutes of the day
    int32_t flags = 0;  // bits 0-1: selected
    int32_t state = 0;  // 0, 2, 3, 4 or 5
};
struct GvGRankRow {
    int32_t rank = 0;  // 0-based
    int32_t value = 0;  // the record's first value
    char name[36] = {};
    int32_t valueA = 0, valueB = 0;
};
struct WBRankRow {
    int32_t rank = 0;  // 0: an empty row
    char name[33] = {};
    // The two values and the row's text (up to 31 characters each).
    char texts[3][33] = {};
    char last[33] = {};
};

// ---- texts ----

// The collection level label of a bracket on a page type; empty for no label.
std::string FormatCollectionLevelLabel(int pageType, int bracket);
// The crown colour of a crown's "value".
int GetCrownRankColor(int value);
// The hit parade's main value by ranking type.
std::string FormatHitParadeValue(uint32_t type, uint64_t mainValue);
// "%d/%d/%d" of a battle date and "%02d:%02d~%02d:%02d" of a range of minutes.
std::string FormatBattleDate(int32_t date);
std::string FormatBattleRange(int32_t start, int32_t end);
// The x of the contribution total by language: 160 for 5, 180 for 4, 110 otherwise.
int ContribTotalOffset(int language);

// The item data of the first selected row, null when none.
void* GetSelItemData(const CWndList& list);

// ---- lists ----

class CWndAchList : public CWndList {
public:
    static constexpr int kNewIcon = 14600;
    CWndAchList();
    ~CWndAchList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
    // The visible, enabled achievements of a page with the player's values; 0 (and nothing
    // changed) without an own player.
    int Fill(int category, int subcategory);
    bool AddAchievement(int achievementId, bool completed, int isNew, int progress);
    static bool MatchesPage(int category, int subcategory, int recordCategory, int recordSubcategory);

    int32_t category = 0, subcategory = 0;
};

class CWndAchCondList : public CWndList {
public:
    ~CWndAchCondList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};

class CWndCltnList1 : public CWndList {
public:
    ~CWndCltnList1() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
    void SetPage(int type, int sub) { pageType = type, subPage = sub; }
    int32_t pageType = 0, subPage = 0;
};

class CWndCltnList2 : public CWndList {
public:
    ~CWndCltnList2() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};

class CWndCrownList : public CWndList {
public:
    ~CWndCrownList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};

class CWndPrestigeList : public CWndList {
public:
    ~CWndPrestigeList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};

class CWndBlackList : public CWndList {
public:
    static constexpr int kCheckedIcon = 2321;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};

class CWndMemberList : public CWndList {
public:
    ~CWndMemberList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};

class CWndContribList : public CWndList {
public:
    ~CWndContribList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};

class CWndHitParadeList : public CWndList {
public:
    ~CWndHitParadeList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};

class CWndGvGBattleList : public CWndList {
public:
    ~CWndGvGBattleList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
    // One row per battle id: an existing row's record is replaced; the selection follows the
    // record's flags bits 0 and 1.
    void SetBattle(const GvGBattleRow& record, int32_t value);
    int32_t lastValue = 0;
};

class CWndGvGHitparadeList : public CWndList {
public:
    ~CWndGvGHitparadeList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};

class CWndWBInfoList : public CWndList {
public:
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};

class CWndWBRankList : public CWndList {
public:
    ~CWndWBRankList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};
