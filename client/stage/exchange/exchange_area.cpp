// The exchange's and the PDComp composer's handlers.
#include "client/stage/exchange/exchange_area.h"

#include "client/data/strings/string_tables.h"
#include "client/stage/net/exchange_messages.h"
#include "client/stage/net/message_table.h"
#include "client/stage/stage_features.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/pd_comp.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/maps/map_marks.h"

namespace {

// Turns the exchange and PDComp messages into window work: each handler gives its message to
// DecodeThenApply, whose lambda acts on the decoded record. The exchange handlers need an own
// character, and the opened group stays in exchangeId_. The PDComp handlers share the one record
// behind PDCompRecord(); where a message changes it, the fields are written before the Lua call,
// so a script that reads the record during the call finds the new values.
constexpr int kPDCompWinningAttrib = 1, kPDCompDouble = 2, kPDCompEnergy = 3;
// These are the kinds of message 370, numbered apart from those of 369: kind 3 is an energy there
// but a changed attribute here. Kinds 4 and 6 have no case and do nothing.
constexpr int kPDCompAdd = 1, kPDCompRemove = 2, kPDCompChange = 3, kPDCompUpdateEnergy = 5, kPDCompDecomp = 7,
              kPDCompItem = 8;
// Message 369 kind 2 names no double with this value at offset 14.
constexpr int32_t kPDCompNoDouble = -1;

// A window whose own flag is set still counts as closed while an ancestor is hidden, and so does a
// global that yields no window.
bool IsWndOpen(CWndManagerEx* windows, const char* global) {
    CWndBase* wnd = maps::WindowOfGlobal(windows, global);
    return wnd && wnd->visible && !wnd->HasHiddenAncestor();
}

// The index comes signed from the message, so negatives are refused as well; cast to size_t, -1
// would land far outside the array.
bool EnergyIndex(int32_t index) { return index >= 0 && index < PDComp::kEnergies; }

}  // namespace

int ExchangeResultText(int32_t result) {
    switch (result) {
        case 1: return 2693;
        case 2: return 377;
        case 3: return 1612;
        case 4: return 2694;
        default: return 0;
    }
}

void ExchangeArea::OnExchangeOpen(StageMessage message) {
    DecodeThenApply<ExchangeOpenRecord>(message, DecodeMessageFields<ExchangeOpenRecord>,
                                        [this](const ExchangeOpenRecord& m) {
        // While the item lock is busy the whole message is dropped, and exchangeId_ keeps the
        // earlier group.
        if (!context_.OwnCharacter() || context_.Progression().ItemLockBusy()) return;
        // Stored before the windows are created, so code run by those calls already gets the new
        // group from ExchangeId().
        exchangeId_ = m.exchangeId;
        if (!IsWndOpen(context_.Windows(), "WND_ITEM")) GetLua().CallFunction("CreateItemWnd");
        GetLua().CallFunction("CreateExchangeWnd");
        UiUpdateExchangeWnd(1);
    });
}

void ExchangeArea::OnExchangeState(StageMessage message) {
    DecodeThenApply<ExchangeStateRecord>(message, DecodeMessageFields<ExchangeStateRecord>,
                                         [this](const ExchangeStateRecord& m) {
        if (!context_.OwnCharacter()) return;
        // The 0 for an unknown result doubles as false here, so no string is looked up for it.
        if (const int text = ExchangeResultText(m.result))
            UiWindowLogic().AddSystemMessage(GetMsgString(text), kSystemLineKind);
    });
}

void ExchangeArea::OnExchangeUpdate(StageMessage message) {
    DecodeThenApply<ExchangeUpdateRecord>(message, DecodeExchangeUpdate, [this](const ExchangeUpdateRecord& m) {
        // The window side sets the pairs only while WND_EXCHANGE and its list exist.
        if (context_.OwnCharacter()) UiAddExchangeRows(m.pairs);
    });
}

void ExchangeArea::OnPDCompOpen(StageMessage message) {
    DecodeThenApply<PDCompOpenRecord>(message, DecodeMessageFields<PDCompOpenRecord>, [this](const PDCompOpenRecord& m) {
        PDComp& record = context_.PDCompRecord();
        record.token = m.token;
        record.winningAttrib = m.winningAttrib;
        record.winningAttribValue = m.winningAttribValue;
        // The loop has no bounds test: kPDCompEnergies must not exceed the record's own array
        // size.
        for (int k = 0; k < kPDCompEnergies; ++k) record.energies[size_t(k)] = m.energies[size_t(k)];
        // The int8_t casts keep the low byte and its sign, so 0xFF reaches the script as -1.
        GetLua().CallWithBool2Ints("OpenPDCompWnd", m.flag != 0, int8_t(m.valueD), int8_t(m.valueE));
    });
}

void ExchangeArea::OnPDCompAttrib(StageMessage message) {
    DecodeThenApply<PDCompAttribRecord>(message, DecodeMessageFields<PDCompAttribRecord>,
                                        [this](const PDCompAttribRecord& m) {
        PDComp& record = context_.PDCompRecord();
        switch (m.kind) {
            case kPDCompWinningAttrib:
                // Here c is the token; in the double case below it holds two packed numbers and
                // the token stays as it was.
                record.token = m.c;
                record.winningAttrib = m.a;
                record.winningAttribValue = m.b;
                GetLua().CallFunction("OnUpdateWinningAttrib");
                break;
            case kPDCompDouble:
                // Tested before unpacking, because -1 would otherwise split into -1 and 65535. The
                // record keeps its winning attribute.
                if (m.c == kPDCompNoDouble) {
                    GetLua().CallWith2Ints("OnOpenDouble", -1, -1);
                    break;
                }
                record.winningAttrib = m.a;
                record.winningAttribValue = m.b;
                // The high half is signed and the low half unsigned: 0xFFFE0003 gives -2 and 3,
                // and 0x0002FFFF gives 2 and 65535.
                GetLua().CallWith2Ints("OnOpenDouble", int16_t(uint32_t(m.c) >> 16), int32_t(uint32_t(m.c) & 0xFFFF));
                break;
            case kPDCompEnergy:
                // An energy index outside the record's twelve changes nothing.
                if (!EnergyIndex(m.a)) break;
                record.energies[size_t(m.a)] = m.b;
                GetLua().CallFunction("OnGetAttrib");
                break;
            default: break;
        }
    });
}

void ExchangeArea::OnPDCompUpdate(StageMessage message) {
    DecodeThenApply<PDCompUpdateRecord>(message, DecodeMessageFields<PDCompUpdateRecord>,
                                        [this](const PDCompUpdateRecord& m) {
        PDComp& record = context_.PDCompRecord();
        CLua& lua = GetLua();
        switch (m.kind) {
            // The script takes r before q. All are integers, so a swapped order would still
            // compile.
            case kPDCompAdd: lua.CallWith3Ints("AddPDAttrib", m.p, m.r, m.q); break;
            case kPDCompRemove: lua.CallWith2Ints("RemovePDAttrib", m.p, m.r); break;
            case kPDCompChange: lua.CallWith6Ints("UpdatePDAttrib", m.p, m.r, m.q, m.s, m.t, m.u); break;
            case kPDCompUpdateEnergy:
                // For this kind r is the index and q the value; a bad index leaves both the record
                // and the window alone.
                if (!EnergyIndex(m.r)) break;
                record.energies[size_t(m.r)] = m.q;
                lua.CallFunctionInt("UpdatePDAttribEnergy", m.r);
                break;
            case kPDCompDecomp:
                record.token = m.q;
                lua.CallFunction("OnUpdateDecomp");
                break;
            case kPDCompItem: lua.CallFunctionInt("SetPDCompItem", m.p); break;
            default: break;
        }
    });
}
