// Sections of item tooltips that some kinds of items add: the pet item's stats and summary, the
// pet experience line, the recall item's recorded position, a mall good's extra lines with its
// date, and the pet stat and rate lines.
#pragma once
#include <string>

class CItem;
class CWndBase;
struct MallDefine;
struct PetattribDefine;

// The pet section of a pet item (type 23) whose pet data is present.
void TipPetItem(CWndBase* tooltip, const CItem& item);
// Text 2940 with "%u / %d" of the item's counter and the record's param2 as its one argument.
void AddPetExpTooltipLine(CWndBase* tooltip, const CItem& item);
// Text 1777 with the recorded stage's name and the two coordinates; text 1778 without a stage.
void TipRecordedPosition(CWndBase* tooltip, const CItem& item);
// The extra lines of a mall good: bonus line, bonus item, time limit, remaining amount, end date.
void TipItemExtraLines(const MallDefine& good, CWndBase* tooltip);
// Ten digits YYMMDDhhmm as "20YY/MM/DD hh:mm"; any text that is not such a date unchanged.
std::string FormatMallDate(const std::string& text);
// The pet attribute record of (kind, level): null for a kind outside 0..22 or a level outside
// 0..180 (kind 23, the table's last, stays refused).
const PetattribDefine* GetPetAttribDataBounded(int kind, int id);
// A pet stat line: base, the pet item's bonus, the label's text, whether the pet-suit extra is
// shown and its value, and whether a zero line is shown. "" when nothing is shown.
std::string FormatPetItemStatLine(int base, int bonus, int label, bool showExtra, int extra, bool force);
// A pet rate line: base and bonus capped at 60 (the capped value in green).
std::string FormatPetItemRateLine(int base, int label, int bonus, bool force);
