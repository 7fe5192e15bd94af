// The item mall's layout file and the answers read from it.
#include "client/social/mall/mall_layout.h"

#include <cstring>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "client/data/table/data_log.h"
#include "engine/config/xml_parse.h"

namespace {

// Reads the mall's tabs, pages and special page numbers from XML into one static structure and
// answers questions by index. LoadMallLayout takes the layout's name from the define file, closes
// that file and lets ParseMallLayout open the named one. The getters only read the structure, so
// before a load they give empty answers. RegisterMallLayoutLoader makes the load reachable for the
// data loader through a small adapter class.
constexpr size_t kLayoutNameBytes = 127;

MallLayout& Layout() {
    static MallLayout layout;
    return layout;
}

// The text of a decimal text id attribute; false when the attribute is missing.
bool ReadTitle(XmlNode* node, std::string* title) {
    int id = 0;
    if (XmlGetAttrInt(node, "title", 1, &id) != 0) return false;
    const char* text = GetMsgString(id);
    *title = text ? text : "";
    return true;
}

void ReadPages(CXMLParse& xml, XmlNode* main, MallLayout::Tab& tab) {
    // The push must be matched by the pop below; the loop leaves by break and not by return, so
    // the pop is reached on every path.
    xml.PushNode(main);
    for (XmlNode* sub = xml.FindChild("sub"); XmlIsNode(sub) && tab.pageCount < MallLayout::kMaxPages;
         sub = xml.NextNode(sub)) {
        MallLayout::Page& page = tab.pages[size_t(tab.pageCount)];
        if (!ReadTitle(sub, &page.title)) break;
        // The result of the next read is ignored, so a "sub" without "type" keeps this 0.
        page.type = 0;
        XmlGetAttrInt(sub, "type", 1, &page.type);
        ++tab.pageCount;
    }
    xml.PopNode();
}

}  // namespace

const MallLayout& GetMallLayout() { return Layout(); }

// Replaces the contents in place, so title pointers handed out earlier must not be used
// afterwards.
void ResetMallLayout() { Layout() = MallLayout{}; }

bool ParseMallLayout(const char* file) {
    MallLayout& layout = Layout();
    // The special numbers are carried over the clearing, so those the new file does not name
    // survive. The tabs are already gone if the file then fails to open.
    const std::array<int, MallLayout::kSpecialPages> special = layout.special;
    layout = MallLayout{};
    layout.special = special;
    if (!file || XmlOpen(file) != 0) return false;
    CXMLParse& xml = *XmlGetParser();
    xml.ResetNodePath();
    for (XmlNode* main = xml.FindChild("main"); XmlIsNode(main) && layout.tabCount < MallLayout::kMaxTabs;
         main = xml.NextNode(main)) {
        MallLayout::Tab& tab = layout.tabs[size_t(layout.tabCount)];
        if (!ReadTitle(main, &tab.title)) break;
        ReadPages(xml, main, tab);
        ++layout.tabCount;
    }
    xml.ResetNodePath();
    XmlNode* page = xml.FindChild("page");
    if (XmlIsNode(page)) {
        static const char* const kNames[MallLayout::kSpecialPages] = {"house", "pd", "help", "my"};
        for (int k = 0; k < MallLayout::kSpecialPages; ++k) {
            int value = 0;
            if (XmlGetAttrInt(page, kNames[k], 1, &value) == 0) layout.special[size_t(k)] = value;
        }
    }
    XmlClose();
    return true;
}

bool LoadMallLayout(const char* systemFile) {
    if (!systemFile || XmlOpen(systemFile) != 0) return true;
    // One byte more than a name may hold, so that a longer name is seen and refused.
    char layout[kLayoutNameBytes + 2] = {};
    XmlNode* node = XmlFindNode("malllayout");
    const bool named = XmlIsNode(node) && XmlGetAttrString(node, "load", 1, layout, sizeof layout) == 0 && layout[0];
    // The define file is closed first because ParseMallLayout opens the next one through the same
    // shared parser functions.
    XmlClose();
    if (!named) return true;
    if (std::strlen(layout) > kLayoutNameBytes || !ParseMallLayout(layout)) {
        SetLoadFailureNote(layout);
        return false;
    }
    return true;
}

const char* GetMallTabTitle(int tab) {
    const MallLayout& l = Layout();
    // As unsigned, a negative index becomes a huge number, so one comparison refuses both ends.
    return unsigned(tab) < unsigned(l.tabCount) ? l.tabs[size_t(tab)].title.c_str() : "";
}

int GetMallTabPageCount(int tab) {
    const MallLayout& l = Layout();
    return unsigned(tab) < unsigned(l.tabCount) ? l.tabs[size_t(tab)].pageCount : 0;
}

const char* GetMallPageTitle(int tab, int page) {
    // The page count is 0 for a tab outside the layout, so this test covers both indexes.
    if (unsigned(page) >= unsigned(GetMallTabPageCount(tab))) return "";
    return Layout().tabs[size_t(tab)].pages[size_t(page)].title.c_str();
}

int GetMallPageType(int tab, int page) {
    if (unsigned(page) >= unsigned(GetMallTabPageCount(tab))) return 0;
    return Layout().tabs[size_t(tab)].pages[size_t(page)].type;
}

int GetMallLayoutPage(int index) {
    return unsigned(index) < unsigned(MallLayout::kSpecialPages) ? Layout().special[size_t(index)] : -1;
}

int GetMallTabCount() { return Layout().tabCount; }

namespace {
class MallLayoutDataLoader : public SocialDataLoader {
public:
    // The :: selects the free function; without it the method would call itself.
    bool LoadMallLayout(const char* systemFile) override { return ::LoadMallLayout(systemFile); }
};
}  // namespace

void RegisterMallLayoutLoader() {
    // Static, because the data loader is given a pointer to it.
    static MallLayoutDataLoader loader;
    SetSocialDataLoader(&loader);
}
