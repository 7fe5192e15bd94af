// The bank window on the window side: the own or the guild bank with its key-locked pages and
// safes (the proc's bank container), money between bag and bank, bank items dragged and dropped
// between bag and bank, and the scripts' questions about bank pages and the rented bag.
#pragma once
#include <cstdint>
#include <string>

#include "client/ui/lua/lua_bind.h"
#include "client/ui/wnd/drag_record.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_bound_value.h"

class CWndBase;

namespace bank {

// The bank kinds of CUR_BANK_TYPE: the character's own bank and the guild bank.
constexpr int kOwnBank = 0, kGuildBank = 1;
// The first slot control of a bank page (1 to 24; -1 outside): page c of 1 to 6 at 2111 + 15c,
// pages 7 to 9 at 2216, 2231, 2246, pages 10 to 24 at 24854 + 18 (page - 10).
int PageFirstControl(int page);
// The first bank index a page shows (1 to 24; -1 outside): 26 + 15 (c - 1) for pages 1 to 6,
// 126 + 15 (d - 7) for pages 7 to 24.
int PageFirstIndex(int page);
constexpr int kPageSlots = 15;

// Whether a bank page may be used: kind 0 (own bank) pages 1 to 6 while the bank holds the page's
// key at page + 115, pages 7 to 24 at page + 389; kind 1 (guild bank) pages 0 to 6 once the guild
// bank value has reached the page's threshold; anything else is closed.
bool IsBankPageOpen(int kind, int page);
// The guild bank value a page of the guild bank needs (pages 0 to 6; -1 outside).
int32_t GuildPageThreshold(int page);

// A money count as the game rows give it: read unsigned, capped at 2,000,000,000.
uint32_t CappedMoney(int32_t money);

// The live numbers of the bank window: the bank's money, read from the proc's mirror each time
// the control draws. Revoked with the proc.
class BankNumbers {
public:
    uint32_t BankMoneyToken();
    void RevokeAll();

private:
    static bool ReadBankMoney(const void* unused, uint32_t* out);
    WndBoundNumber bankMoney_ = WndBoundNumber::Computed(&ReadBankMoney, nullptr);
};
BankNumbers& Numbers();

// The bank window refilled (nothing without an own character, without WND_BANK or for a bank
// type other than 0 and 1): slots 2101-2125 from bank indexes 1 to 25, the money in 2261, the
// page buttons 2264-2269 (all enabled for the own bank, by page for the guild bank), each page
// window that Lua GetBankBagWnd returns with its icon (2276 + usable for the own bank, 2278 +
// usable for the guild bank) and its 15 slots; pages 7 to 24 for the own bank only.
void UpdateBankWnd();
// One bank slot: an empty index clears the control, an item without a record leaves it, else
// the live count, the picture, the item id as user value and the cannot-use mark.
void SetBankSlot(CWndBase* control, int index);
// game.initbankwnd(window, bank type, page): the page's slots take item drops (page 0 only for
// bank types 0 and 1; pages 1 to 6 and, for the own bank, 7 to 24 when usable), then the refresh
// (none for page 0 of another type).
void InitBankWnd(LuaNum window, LuaInt bankType, LuaInt page);
// Whether the window named by WND_BANK exists.
bool IsBankWndOpen();

using BankDragSlot = LuaRef<ScriptRefKind::DragState, CWndManagerEx::DragState>;
using BankDragRecord = LuaRef<ScriptRefKind::DragRecord, DragRecord>;

// game.dragbankitem(source control, its id, -, drag slot): a bank slot's item dragged (words:
// control, 1, the item's flags, the control id, the slot), nothing in a targeting cursor mode;
// with the split modifier held a stack of slots 1 to 25 asks for a count (Lua CreateSplitItemWnd,
// or text 4281 for a bound item, 4310 for a locked one).
void DragBankItem(LuaNum source, LuaNum sourceId, LuaNum unused, BankDragSlot slot);
// game.dropbankitem(-, target id, -, drag record): a bag item into the bank (out-id 56; a split
// count shows text 549), a bank item to another bank slot (net command 15 with a split count,
// else 14). Records of other sources or targets that are no slot do nothing.
void DropBankItem(LuaNum unused, LuaNum targetId, LuaNum unused2, BankDragRecord record);
// game.usebankitem(slot): the bank item taken out (net command 16) while the bank is open and the
// item lock is not busy.
void UseBankItem(LuaInt slot);
// game.closebank: net command 18 and the bank no longer open.
void CloseBank();
// game.setsplitmoneynum(amount): money from the bank to the bag (RES_SPLIT_MONEY 2262, out-id 57)
// or from the bag to the bank (3036, out-id 56) when the giving side holds the amount; amounts
// below 1 send nothing.
void SetSplitMoneyNum(LuaWhole amount);
// game.getmoney(which): 2262 the bank's money, 3036 the bag's, capped at 2,000,000,000; else 0.
uint32_t GetMoneyRow(LuaInt which);
// game.hasbankkey(kind): 0 a bank key, 1 item 4838 or 2000 in the bag, 2 a safe key, 3 the key of
// the rented bank RENT_BANK_INDEX; each key counts only in a usable bag slot.
bool HasBankKeyRow(LuaInt kind);
// The key test: the first of the kind's two key ids found in bag slots 20 to 169, in a usable
// slot (text 4255 otherwise).
bool FindUsableBankKey(int itemId, int kind);
// game.sendrentbank(index, term): net command 23 for an index up to 23 and a term up to 3.
void SendRentBank(LuaNum index, LuaNum term);
// game.sendrentbag: net command 79.
void SendRentBag();
// game.isbagrent.
bool IsBagRentRow();
// game.getbagrenttimeleft: seconds until the rented bag's expiry (0 once passed, 999999999 without
// an expiry, 0 without a rented bag).
int32_t GetBagRentTimeLeft();
// game.getbankbagmsg(page): text 866 for no key (and pages outside 0 to 23), 919 for a permanent
// key, else 867 with the time left.
std::string GetBankBagMsg(LuaInt page);
// game.isbankrent(page): the bank holds the page's key.
bool IsBankRent(LuaInt page);
// game.canusebankbag(kind, page).
bool CanUseBankBag(LuaInt kind, LuaInt page);

}  // namespace bank
