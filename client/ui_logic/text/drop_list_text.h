// The item lists of drop records as text: a header line, then one line per item with its name in
// a column of fixed width, its count and, for most lists, its chance in percent.
#pragma once
#include <cstdint>
#include <string>

struct DropDefine;

// An item record's name, both its parts; "" without the record.
std::string DropItemName(int itemId);
// The largest display width of the names of the drop's items; -1 when the drop has none.
int MaxDropNameWidth(int dropId);
// The drop's list: "" for drop id 0 or below or a missing record. The header: with the flag, ""
// for mode '*' and text 3767 with the drop's num otherwise; without it, text 3766 with the total
// count for mode '#' (a stackable item counts 1) and text 3765 with num otherwise. With a name
// width w (1 to 50) each item follows on its own line, the chance left out for mode '#'.
std::string DropListText(int dropId, char mode, int nameWidth, bool flag);
// The drop's list with the entries of the same item and count as one (their chances added),
// least likely first; header text 3765 with num.
std::string DropListTextMerged(int dropId, int nameWidth);
// The same over a record (the fuzz target and tests give records of their own).
std::string DropListTextOf(const DropDefine* drop, char mode, int nameWidth, bool flag);
std::string DropListTextMergedOf(const DropDefine* drop, int nameWidth);
