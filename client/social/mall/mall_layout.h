// The item mall's layout: its tabs with their pages (captions by text id, page kinds) and the four
// special pages, read once at start-up from the layout file that the system define file names,
// and the mall window's questions about it.
#pragma once
#include <array>
#include <string>

struct MallLayout {
    static constexpr int kMaxTabs = 15;
    static constexpr int kMaxPages = 15;
    static constexpr int kSpecialPages = 4;  // house, pd, help, my

    struct Page {
        std::string title;
        int type = 0;
    };
    struct Tab {
        std::string title;
        int pageCount = 0;
        std::array<Page, kMaxPages> pages;
    };

    int tabCount = 0;
    std::array<Tab, kMaxTabs> tabs;
    std::array<int, kSpecialPages> special = {-1, -1, -1, -1};
};

// The one layout (filled by ParseMallLayout).
const MallLayout& GetMallLayout();
// Back to no tabs and no special pages (tests).
void ResetMallLayout();

// The first "load" value of the define file's element "malllayout" names the layout file, which
// ParseMallLayout reads. True when the define file or the element is missing or the name is
// empty (nothing loaded); a name longer than 127 bytes is not loaded (false), since its cut
// would name another file; otherwise ParseMallLayout's result.
bool LoadMallLayout(const char* systemFile);
// Reads the layout file: the tabs are cleared first; "main" elements (up to the first without
// "title", at most 15) make the tabs, their "sub" children (up to the first without "title", at
// most 15) the pages; "page" sets the special pages it names (the others keep their numbers).
// False only when the file cannot be opened.
bool ParseMallLayout(const char* file);

// The tab's caption ("" for a tab outside the layout), its page count (0 outside), a page's
// caption and kind ("" and 0 outside), and the special page of index 0 house, 1 pd, 2 help,
// 3 my (-1 for any other index or one the layout does not set).
const char* GetMallTabTitle(int tab);
int GetMallTabPageCount(int tab);
const char* GetMallPageTitle(int tab, int page);
int GetMallPageType(int tab, int page);
int GetMallLayoutPage(int index);
int GetMallTabCount();

// Registers LoadMallLayout with the master data loader (for the program's life).
void RegisterMallLayoutLoader();
