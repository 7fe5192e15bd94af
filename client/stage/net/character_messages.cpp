// Decoders of the own character's later messages, the pet data, the quick commands and emotes.
#include "client/stage/net/character_messages.h"

void DecodeSelfStats(MsgReader& r, SelfStatsRecord& o) { DecodeMessageFields(r, o); }
void DecodeSelfData(MsgReader& r, SelfDataRecord& o) { DecodeMessageFields(r, o); }
void DecodeSelfDataBlocks(MsgReader& r, SelfDataBlocksRecord& o) { DecodeMessageFields(r, o); }
void DecodePetData(MsgReader& r, PetDataRecord& o) { DecodeMessageFields(r, o); }
void DecodeQuickCommandTable(MsgReader& r, QuickCommandTableRecord& o) { DecodeMessageFields(r, o); }
void DecodeEmotionList(MsgReader& r, EmotionListRecord& o) { DecodeMessageFields(r, o); }
