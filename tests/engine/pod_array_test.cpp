// The engine's plain-record arrays keep their records in order through growth across
// the size where their store becomes mapped pages, shrinking back below it, and the
// edits layout makes (insert, erase, resize); copies and moves are independent.
#include "platform/engine/pod_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// An odd-sized record (the page size is no multiple of it), as boxes are.
struct Record {
    uint32_t id = 7;
    float value = 1.5f;
    uint8_t pad[128] = {};
    bool operator==(const Record&) const = default;
};

Record Make(uint32_t i) {
    Record r;
    r.id = i;
    r.value = float(i) / 2;
    r.pad[i % 128] = uint8_t(i);
    return r;
}

void ExpectIds(const engine::PodArray<Record>& a, const std::vector<uint32_t>& ids) {
    ASSERT_EQ(a.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        ASSERT_EQ(a[i], Make(ids[i])) << "at " << i;
}

TEST(EnginePodArray, KeepsRecordsThroughGrowthAcrossTheMappedSize) {
    // From the heap into pages, through several in-place growths, and back.
    for (size_t count : {size_t(3), size_t(960), size_t(964), size_t(1000), size_t(40000)}) {
        SCOPED_TRACE(count);
        engine::PodArray<Record> a;
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < count; ++i) {
            a.push_back(Make(i));
            ids.push_back(i);
        }
        ExpectIds(a, ids);
        a.resize(count / 2);
        ids.resize(count / 2);
        a.shrink_to_fit();
        EXPECT_EQ(a.capacity() >= a.size(), true);
        ExpectIds(a, ids);
        a.resize(count / 2 + 2);
        EXPECT_EQ(a.back(), Record{}); // new records take their defaults
        engine::PodArray<Record> copy = a;
        a.clear();
        a.shrink_to_fit();
        EXPECT_TRUE(a.empty());
        ids.push_back(0);
        ids.push_back(0);
        ASSERT_EQ(copy.size(), ids.size());
        for (size_t i = 0; i + 2 < ids.size(); ++i)
            ASSERT_EQ(copy[i], Make(ids[i]));
    }
}

TEST(EnginePodArray, InsertEraseAndPushOfItsOwnRecords) {
    engine::PodArray<Record> a;
    for (uint32_t i = 0; i < 5; ++i)
        a.push_back(Make(i));
    a.erase(a.begin() + 1, a.begin() + 3); // 0 3 4
    ExpectIds(a, {0, 3, 4});
    const engine::PodArray<Record> tail(a.begin() + 1, a.end());
    a.insert(a.begin() + 1, tail.begin(), tail.end()); // 0 3 4 3 4
    ExpectIds(a, {0, 3, 4, 3, 4});
    // A record of the array itself, pushed and inserted while the store must grow.
    while (a.size() < a.capacity())
        a.push_back(Make(9));
    const size_t n = a.size();
    a.push_back(a[0]);
    EXPECT_EQ(a[n], Make(0));
    a.insert(a.begin(), a.begin() + 1, a.begin() + 3); // the source lies in the store
    EXPECT_EQ(a[0], Make(3));
    EXPECT_EQ(a[1], Make(4));
    EXPECT_EQ(a[2], Make(0));
    engine::PodArray<Record> moved = std::move(a);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(moved.size(), n + 3);
}

} // namespace
