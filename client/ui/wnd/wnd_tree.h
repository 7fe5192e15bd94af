// The tree control (kind 14): a one-column list of two levels whose top-level rows show an
// expand or collapse marker when they own child rows, and toggle their expansion on a click.
#pragma once
#include <memory>

#include "client/ui/wnd/wnd_list.h"

class CWndTree : public CWndList {
public:
    // The cell text buffer; a longer bound text is cut at a whole character.
    static constexpr int kTextBufferSize = 256;

    CWndTree() = default;
    ~CWndTree() override;

    bool Create(const WndDefinition& definition, WndHandle parentHandle, uint32_t extraStyle) override;
    void Draw() override;
    WndHandle HitTest(int x, int y, int wheel, uint32_t mouseCode) override;
    void Process() override;
    void PostCreate() override;
    // Sorts the top-level rows (stable), each followed by its child rows.
    void Sort(int order, ListCompare compare, void* user) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;

    // True when the row is a top-level row with children (a chain or child rows behind it).
    bool HasChildren(int row) const;

    // Fields, in the order of the design.
    std::unique_ptr<CIconShape> expandIcon;    // beside a collapsed row
    std::unique_ptr<CIconShape> collapseIcon;  // beside an expanded row
};
