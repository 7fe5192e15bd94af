// A data table's store for one test, with records placed straight into it by id; released when
// the fixture goes.
#pragma once
#include <cstddef>

#include "client/data/loader/table_description.h"

template <class T>
class TableFixture {
public:
    explicit TableFixture(const TableSpec& spec) : spec_(spec) { spec_.store->Allocate(size_t(spec_.max)); }
    ~TableFixture() { spec_.store->Release(); }
    TableFixture(const TableFixture&) = delete;
    TableFixture& operator=(const TableFixture&) = delete;
    T& Add(int id) {
        auto* record = static_cast<T*>(spec_.store->NewRecord());
        spec_.store->Place(id, record);
        return *record;
    }

private:
    const TableSpec& spec_;
};
