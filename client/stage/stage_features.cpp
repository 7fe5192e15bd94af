// The registered record-set factories of the feature libraries.
#include "client/stage/stage_features.h"

namespace {
ProgressionRecordsFactory& ProgressionFactory() {
    static ProgressionRecordsFactory factory = nullptr;
    return factory;
}
SocialRecordsFactory& SocialFactory() {
    static SocialRecordsFactory factory = nullptr;
    return factory;
}
}  // namespace

void RegisterProgressionRecords(ProgressionRecordsFactory factory) { ProgressionFactory() = factory; }
void RegisterSocialRecords(SocialRecordsFactory factory) { SocialFactory() = factory; }

std::unique_ptr<IProgressionRecords> CreateProgressionRecords(CStageProc& proc) {
    std::unique_ptr<IProgressionRecords> records;
    if (ProgressionFactory()) records = ProgressionFactory()(proc);
    if (!records) records = std::make_unique<NullProgressionRecords>();
    return records;
}

std::unique_ptr<ISocialRecords> CreateSocialRecords(CStageProc& proc) {
    std::unique_ptr<ISocialRecords> records;
    if (SocialFactory()) records = SocialFactory()(proc);
    if (!records) records = std::make_unique<NullSocialRecords>();
    return records;
}
