// Fuzz target: bytes as the object footprint file (header, records, point lists), then a few
// look-ups and the footprints walked.
// fuzz-link: client_data
#include <cstddef>
#include <cstdint>

#include "client/data/tables/object_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CObjectEnvData objects;
    if (objects.LoadBytes(data, size)) {
        long sum = 0;
        for (const auto& [id, record] : objects.Records()) {
            for (size_t i = 0; i < record->block_x.size(); ++i) sum += record->block_x[i] - record->block_y[i];
            sum += static_cast<long>(record->list2_x.size() + record->list3_y.size()) + id;
        }
        for (int32_t id : {0, 1, -1, 0x7FFFFFFF}) (void)objects.Find(id);
        (void)sum;
    }
    objects.Clear();
    return 0;
}
