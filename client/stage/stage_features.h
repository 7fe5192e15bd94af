// The stage proc's feature records, reached through two interfaces generated from
// stage_feature_ops.def: one record set of client/progression and one of client/social. Each
// library registers a factory at start-up; the proc makes one set of each in its constructor
// and deletes them in its destructor, so each set creates and deletes its records in its own
// order. Without a registered factory the proc gets the null set (neutral answers); a row that
// a set does not override answers its neutral value too.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/stage/house/house_records.h"
#include "client/stage/net/gvg_messages.h"
#include "client/stage/net/time_limit_buy_messages.h"
#include "client/stage/net/world_boss_messages.h"
#include "engine/core/seam_list.h"

class CItem;
class CStageProc;
class CWndManagerEx;

class IProgressionRecords {
public:
    virtual ~IProgressionRecords() = default;
#define PROGRESSION_OP SEAM_VIRTUAL
#include "client/stage/stage_feature_ops.def"
#undef PROGRESSION_OP
};

class ISocialRecords {
public:
    virtual ~ISocialRecords() = default;
#define SOCIAL_OP SEAM_VIRTUAL
#include "client/stage/stage_feature_ops.def"
#undef SOCIAL_OP
};

// The interfaces answer every row with its neutral value; a record set overrides the rows its
// features carry out.
class NullProgressionRecords : public IProgressionRecords {};
class NullSocialRecords : public ISocialRecords {};

using ProgressionRecordsFactory = std::unique_ptr<IProgressionRecords> (*)(CStageProc& proc);
using SocialRecordsFactory = std::unique_ptr<ISocialRecords> (*)(CStageProc& proc);
// Registered once at start-up by the feature libraries (null unregisters).
void RegisterProgressionRecords(ProgressionRecordsFactory factory);
void RegisterSocialRecords(SocialRecordsFactory factory);
// A new record set for the proc: the registered factory's, else the null set.
std::unique_ptr<IProgressionRecords> CreateProgressionRecords(CStageProc& proc);
std::unique_ptr<ISocialRecords> CreateSocialRecords(CStageProc& proc);
