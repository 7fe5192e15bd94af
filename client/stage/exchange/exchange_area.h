// The exchange and PDComp area of the game world: the NPC exchange that trades items by the
// exchange table (337 opens its window for a group of the table, 338 answers an exchange with a
// chat line, 395 brings the exchanges already made into the window's list) and the PDComp
// item-attribute composer (368 opens it, 369 and 370 update it), whose record is the proc's
// "gPDComp" and whose window is scripted in Lua, called here with integers.
#pragma once
#include <cstdint>

#include "client/stage/net/msg_reader.h"

class CSprite;
class CWndManagerEx;
class IProgressionRecords;
struct PDComp;

class ExchangeArea {
public:
    // What the area reaches outside itself.
    class Context {
    public:
        virtual ~Context() = default;
        virtual CSprite* OwnCharacter() = 0;
        virtual CWndManagerEx* Windows() = 0;
        virtual IProgressionRecords& Progression() = 0;
        // The proc's PDComp record (the Lua global "gPDComp").
        virtual PDComp& PDCompRecord() = 0;
    };

    explicit ExchangeArea(Context& context) : context_(context) {}

    // The message handlers (stage_messages.def, area Exchange).
    void OnExchangeOpen(StageMessage message);
    void OnExchangeState(StageMessage message);
    void OnExchangeUpdate(StageMessage message);
    void OnPDCompOpen(StageMessage message);
    void OnPDCompAttrib(StageMessage message);
    void OnPDCompUpdate(StageMessage message);

    // The open exchange: the group of the exchange table that the exchange window lists (0
    // before one opened).
    int32_t ExchangeId() const { return exchangeId_; }

private:
    Context& context_;
    int32_t exchangeId_ = 0;
};

// The chat line's text of an exchange result (338): 2693, 377, 1612 or 2694 for results 1 to 4;
// 0 for any other result (no line).
int ExchangeResultText(int32_t result);
