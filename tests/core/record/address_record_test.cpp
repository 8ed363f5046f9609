/*
 * Checks the access to address records: reading a text, the id and the active mark of one record,
 * and finding records by id in a list. Records are JSON-like objects whose id stands under
 * "record_id". The searches return pointers to records, and the cases run them over rising, mixed
 * and falling ids, because a shortcut for rising ids must not change the result for other lists.
 */
#include "record/address_record.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(RecordAccess, TextIdAndActiveMark) {
    AddressRecord record = {{"record_id", 12}, {"aktiv", "x"}, {"name", "N"}};
    EXPECT_EQ(id_of(record), 12);
    EXPECT_EQ(text_of(record, "name"), "N");
    // A missing field reads as empty text, so callers cannot tell it from a field that is present
    // and empty.
    EXPECT_EQ(text_of(record, "firma"), "");
    EXPECT_TRUE(is_active(record));
    // The mark is compared exactly: a capital X, a trailing blank or another word for yes leaves
    // the record inactive.
    for (const char* mark : {"", "X", "x ", "ja", "1"}) {
        record["aktiv"] = mark;
        EXPECT_FALSE(is_active(record)) << mark;
    }
    record.erase("aktiv");
    EXPECT_FALSE(is_active(record));
}

// The position of the id within the record must not matter, so it stands first, in the middle,
// last and alone.
TEST(RecordAccess, IdWhereverItStandsInTheRecord) {
    const AddressRecord records[] = {
        {{"record_id", 7}, {"aktiv", "x"}, {"name", "N"}},
        {{"aktiv", "x"}, {"record_id", 7}, {"name", "N"}},
        {{"aktiv", "x"}, {"name", "N"}, {"record_id", 7}},
        {{"record_id", 7}},
    };
    for (const AddressRecord& record : records) EXPECT_EQ(id_of(record), 7) << record.dump();
    // A record without an id is an error, unlike a missing text. The kind of exception is left
    // open.
    EXPECT_ANY_THROW(id_of(AddressRecord{{"aktiv", "x"}, {"name", "N"}}));
    EXPECT_ANY_THROW(id_of(AddressRecord::object()));
}

// Runs two searches side by side: find_record() has to be right for any order of ids, while
// find_record_by_rising_ids() may return null for a record that is there when the ids do not rise.
TEST(RecordAccess, FindRecordByIdInAnyOrderOfIds) {
    const auto list_of = [](std::initializer_list<RecordId> ids) {
        AddressList records;
        // The name is derived from the id, 5 giving "N5", so the name of a hit shows which record
        // was returned.
        for (const RecordId id : ids) records.push_back({{"record_id", id}, {"name", "N" + std::to_string(id)}});
        return records;
    };
    struct Case {
        const char* what;
        AddressList records;
        RecordId id;
        const char* name;  // of the record found; null for none
        // Set where the ids rise and the record exists; there the short way has to find it too.
        // The gap cases need no mark, since both searches must return null for them.
        bool rising = false;
    };
    const Case cases[] = {
        {"rising ids, in the middle", list_of({0, 1, 2, 5, 9}), 5, "N5", true},
        {"rising ids, the first", list_of({0, 1, 2, 5, 9}), 0, "N0", true},
        {"rising ids, the last", list_of({0, 1, 2, 5, 9}), 9, "N9", true},
        {"rising ids, a gap", list_of({0, 1, 2, 5, 9}), 4, nullptr},
        {"rising ids, beyond the last", list_of({0, 1, 2, 5, 9}), 10, nullptr},
        // Sorted by hand: the place where the id would stand holds another.
        {"mixed ids, out of place", list_of({7, 3, 9, 1, 4}), 3, "N3"},
        {"mixed ids, the first", list_of({7, 3, 9, 1, 4}), 7, "N7"},
        {"mixed ids, none", list_of({7, 3, 9, 1, 4}), 5, nullptr},
        {"falling ids", list_of({9, 5, 2, 1, 0}), 1, "N1"},
        {"an empty list", list_of({}), 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AddressRecord* found = find_record(c.records, c.id);
        const AddressRecord* by_rising = find_record_by_rising_ids(c.records, c.id);
        // For an id that is not in the list, null is required of both searches, whatever the
        // order.
        if (!c.name) {
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(by_rising, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(text_of(*found, "name"), c.name);
        // The short way finds what it finds rightly, and every record where the ids rise.
        if (by_rising || c.rising) {
            // Compares pointers, so both searches must arrive at the same element of the list.
            EXPECT_EQ(by_rising, found);
        }
    }
}

// The same question for several ids at once. An id without a record is left out of the result:
// asking for 1, 4 and 9 gives two records, not three with a null among them.
TEST(RecordAccess, FindRecordsByIdsInAnyOrderOfIds) {
    const auto list_of = [](std::initializer_list<RecordId> ids) {
        AddressList records;
        for (const RecordId id : ids) records.push_back({{"record_id", id}});
        return records;
    };
    struct Case {
        const char* what;
        AddressList records;
        // Rising in each case, even where the ids of the list are not.
        std::vector<RecordId> ids;
        std::vector<RecordId> found;  // rising
    };
    const Case cases[] = {
        {"rising ids", list_of({0, 1, 2, 5, 9}), {1, 5, 9}, {1, 5, 9}},
        {"rising ids, one missing", list_of({0, 1, 2, 5, 9}), {1, 4, 9}, {1, 9}},
        // The first id is where a search for rising ids finds it, the second is not.
        {"ids that do not rise", list_of({1, 5, 3}), {1, 3}, {1, 3}},
        {"falling ids", list_of({9, 5, 2, 1, 0}), {0, 2, 9}, {0, 2, 9}},
        {"none asked for", list_of({0, 1}), {}, {}},
        {"an empty list", list_of({}), {3}, {}},
    };
    for (const Case& c : cases) {
        std::vector<RecordId> found;
        for (const AddressRecord* record : find_records(c.records, c.ids)) found.push_back(id_of(*record));
        // The order in which find_records() returns its hits is not part of the check, so the ids
        // are sorted before they are compared.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.found) << c.what;
    }
}
