// The decoder of the offer list (430).
#include "client/stage/net/time_limit_buy_messages.h"

void DecodeTimeLimitList(MsgReader& r, TimeLimitListRecord& o) {
    DecodeCountedRecords(r, o, &TimeLimitListRecord::offers, kTimeLimitOfferSize, "offers");
}
