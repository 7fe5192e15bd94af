// The item mall's favourites: at most 100 mall ids kept per account in "save/data/mall_<account>.ini"
// (one [FAVORITES] section a favourite), read through the ini store and written whole.
#include <algorithm>

#include "client/app/settings/login_state.h"
#include "client/data/tables/shop_tables.h"
#include "client/stage/mall/mall_area.h"
#include "client/stage/stage_ui.h"
#include "engine/config/ini_store.h"
#include "engine/config/profile_writer.h"
#include "engine/util/client_utils.h"
#include "engine/util/user_files.h"

namespace {

// Loads, edits and saves the mall favourites held in favorites_. Loading fills the list from the
// file's sections, leaving out ids without a mall record; adding and deleting change the list in
// memory first and then write all of it again. Ids from kMallAliasFirst to kMallAliasLast stay out
// of the list: loading drops them and rewrites the file, adding resolves the selection before
// storing it. An account that yields no path makes both loading and saving do nothing.
bool mallFavoritesWriteFault = false;
// The favourites' message windows under control 12443 of WND_MALL: added, already held.
constexpr int kFavoriteAddedWnd = 12575, kFavoriteHeldWnd = 12578, kFavoriteMessageControl = 12443;

}  // namespace

void SetMallFavoritesWriteFaultForTests(bool fail) { mallFavoritesWriteFault = fail; }

// Ids 5 and 9 give two sections of the same name, which is why loading walks them with
// IniFindNextSection; an empty list gives an empty text.
std::string FormatMallFavorites(const std::vector<int>& ids) {
    std::string text;
    for (int id : ids) text += "[FAVORITES]\nID = " + std::to_string(id) + "\n";
    return text;
}

std::string MallFavoritesPath(const char* account) {
    std::string name, path;
    if (!UserFileComponent(account, &name)) return "";
    return UserDataPath("save/data", "mall_" + name + ".ini", &path) ? path : "";
}

void MallArea::LoadMallFavorites() {
    const std::string path = MallFavoritesPath(GetLoginState().account);
    if (path.empty()) return;
    if (IniOpen(path.c_str()) != 1) {
        IniClose();
        return;
    }
    // Cleared only once the file is open, so a failed IniOpen leaves the list in memory as it was.
    favorites_.clear();
    bool rewrite = false;
    for (int section = IniFindSection("FAVORITES"); section > 0 && favorites_.size() < size_t(kMallFavoritesMax);
         section = IniFindNextSection("FAVORITES", section)) {
        int id = 0;
        if (IniGetSectionInt(section, "ID", 1, &id) != 1) continue;
        if (id >= kMallAliasFirst && id <= kMallAliasLast) {
            rewrite = true;
            continue;
        }
        if (datas::GetMallData(id)) favorites_.push_back(id);
    }
    // Closed before the save below, which replaces the same file.
    IniClose();
    if (rewrite) SaveMallFavorites();
}

void MallArea::SaveMallFavorites() {
    const std::string path = MallFavoritesPath(GetLoginState().account);
    if (path.empty() || !MakeDirectory("save") || !MakeDirectory("save/data")) return;
    if (mallFavoritesWriteFault || !WriteFileAtomic(path, FormatMallFavorites(favorites_)))
        TraceRecord("StageProc:mallFavoritesWrite", nullptr, int32_t(favorites_.size()));
}

void MallArea::MallAddMyFavorites() {
    const int selected = SelectedMallId(CurrentListControl());
    // A full list returns before the duplicate check, so even a held id then opens no window.
    if (!datas::GetMallData(selected) || favorites_.size() >= size_t(kMallFavoritesMax)) return;
    const int id = ResolveMallId(selected);
    if (id >= kMallAliasFirst && id <= kMallAliasLast) return;
    if (std::find(favorites_.begin(), favorites_.end(), id) == favorites_.end()) {
        favorites_.push_back(id);
        GetStageUi().OpenMallMessageWnd(kFavoriteAddedWnd, kFavoriteMessageControl);
    } else {
        GetStageUi().OpenMallMessageWnd(kFavoriteHeldWnd, kFavoriteMessageControl);
    }
    SaveMallFavorites();
}

void MallArea::MallDelMyFavorites() {
    const int id = ResolveMallId(SelectedMallId(kMallList));
    // Removes every equal entry, since loading does not check the file for duplicates.
    favorites_.erase(std::remove(favorites_.begin(), favorites_.end(), id), favorites_.end());
    rows_.clear();
    for (int f : favorites_)
        if (const MallDefine* m = datas::GetMallData(f)) rows_.push_back(RowOf(f, *m));
    GetStageUi().FillMallList(kMallList, rows_);
    SaveMallFavorites();
}
