// The auto-play windows' rows of the "game" library, registered by name for the window scripts,
// and the world's link to the return items.
#pragma once
#include "client/world/links/world_links.h"

void RegisterAutoPlayRows();

// The progression side of the world's natives (the return items), registered for its life.
class AutoPlayProgressionLink : public ProgressionLink {
public:
    AutoPlayProgressionLink() { SetProgressionLink(this); }
    ~AutoPlayProgressionLink() override {
        if (GetProgressionLink() == this) SetProgressionLink(nullptr);
    }
    AutoPlayProgressionLink(const AutoPlayProgressionLink&) = delete;
    AutoPlayProgressionLink& operator=(const AutoPlayProgressionLink&) = delete;
    bool IsBackItemAllowed(int itemId) override;
};
