// Mall layout file check for the data load.
#include "client/social/mall/mall_layout.h"

#include "client/data/loader/master_loader.h"
#include "client/data/table/data_log.h"
#include "engine/config/xml_parse.h"

bool LoadMallLayout(const char* systemFile) {
    if (!systemFile || XmlOpen(systemFile) != 0) return true;
    char layout[128] = {};
    XmlNode* node = XmlFindNode("malllayout");
    bool named = XmlIsNode(node) && XmlGetAttrString(node, "load", 1, layout, sizeof layout) == 0 && layout[0];
    XmlClose();
    if (!named) return true;
    if (XmlOpen(layout) != 0) {
        SetLoadFailureNote(layout);
        return false;
    }
    XmlClose();
    return true;
}

namespace {
class MallLayoutDataLoader : public SocialDataLoader {
public:
    bool LoadMallLayout(const char* systemFile) override { return ::LoadMallLayout(systemFile); }
};
}  // namespace

void RegisterMallLayoutLoader() {
    static MallLayoutDataLoader loader;
    SetSocialDataLoader(&loader);
}
