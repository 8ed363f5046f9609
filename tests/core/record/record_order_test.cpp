// Sorting an address list by several keys: each key breaks the ties of the
// one before, texts compare in code point order, and the sort is stable.

#include "record/record_order.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Builds a record with the two sort keys and an id. The id tells records with equal texts apart,
// which the tests for ties depend on.
AddressRecord record(RecordId id, const std::string& firma, const std::string& name) {
    AddressRecord r = AddressRecord::object();
    r["firma"] = firma;
    r["name"] = name;
    r["record_id"] = id;
    return r;
}

// Reduces a list to its ids in their present order, so a whole sort result can be compared with
// one short list such as {2, 1, 0}.
std::vector<RecordId> ids_of(const AddressList& records) {
    std::vector<RecordId> ids;
    for (const AddressRecord& r : records) ids.push_back(id_of(r));
    return ids;
}

// The order matters: name is looked at only where two records have the same firma.
constexpr std::array<std::string_view, 2> firma_then_name = {record_key::firma, record_key::name};

// expected lists the ids from first to last after sorting; what is printed when the comparison
// fails.
struct Case {
    const char* what;
    AddressList records;
    std::vector<RecordId> expected;
};

TEST(SortRecordsByKeys, OrdersByEachKeyInTurn) {
    // Has no firma member at all, unlike the records with an empty one. It must tie with them, so
    // that name decides: a, b, c gives {1, 3, 0}.
    AddressRecord without_firma = AddressRecord::object();
    without_firma["name"] = "b";
    without_firma["record_id"] = 3;
    // "Müller " fills eight bytes because ü takes two, so those four texts differ only from the
    // ninth byte on; "Sohn" then comes before "Söhne" as o is below ö. The texts with zero bytes
    // are given their lengths, since a plain literal would end at the first zero. A text that
    // merely continues another with zeros is the longer one and sorts after it: lengths 2, 3, 8
    // and 9, then the one ending in \x01.
    const Case cases[] = {
        {"the first key decides", {record(0, "Beta", "a"), record(1, "Alpha", "z")}, {1, 0}},
        {"the second key breaks ties",
         {record(0, "Beta", "Anna"), record(1, "Alpha", "Zoe"), record(2, "Alpha", "Max")},
         {2, 1, 0}},
        {"ties in every key keep their order",
         {record(0, "A", "n"), record(1, "A", "n"), record(2, "", ""), record(3, "A", "n")},
         {2, 0, 1, 3}},
        // Upper case before lower case, and an umlaut after every ASCII letter.
        {"code point order", {record(0, "Ärger", "x"), record(1, "alpha", "x"), record(2, "Zeta", "x")}, {2, 1, 0}},
        {"a prefix comes first", {record(0, "Ab", "x"), record(1, "A", "x")}, {1, 0}},
        {"a missing key counts as empty", {record(0, "", "c"), without_firma, record(1, "", "a")}, {1, 3, 0}},
        {"texts that agree in their first eight bytes",
         {record(0, "Müller & Söhne", "x"), record(1, "Müller & Sohn", "x"), record(2, "Müller &", "x"),
          record(3, "Müller & Söhne", "a")},
         {2, 1, 3, 0}},
        {"zero bytes within the first eight",
         {record(0, std::string("ab\x01", 3), "x"), record(1, std::string("ab\0", 3), "x"), record(2, "ab", "x"),
          record(3, std::string("ab\0\0\0\0\0\0\0", 9), "x"), record(4, std::string("ab\0\0\0\0\0\0", 8), "x")},
         {2, 1, 4, 3, 0}},
        {"no records", {}, {}},
    };
    for (const Case& c : cases) {
        // The sort works in place and the cases are const, so each run gets a copy.
        AddressList records = c.records;
        sort_records_by_keys(records, firma_then_name);
        EXPECT_EQ(ids_of(records), c.expected) << c.what;
    }
}

TEST(SortRecordsByKeys, DescendingTurnsTheTextsRoundButNotTheTies) {
    // In the second case B comes first and the two A records stay 0, 2. Turning a finished
    // ascending result round would give 2, 0 instead.
    const Case cases[] = {
        {"both keys descend",
         {record(0, "Alpha", "Max"), record(1, "Beta", "Anna"), record(2, "Alpha", "Zoe")},
         {1, 2, 0}},
        {"ties keep their order", {record(0, "A", "n"), record(1, "B", "n"), record(2, "A", "n")}, {1, 0, 2}},
    };
    for (const Case& c : cases) {
        AddressList records = c.records;
        sort_records_by_keys(records, firma_then_name, true);
        EXPECT_EQ(ids_of(records), c.expected) << c.what;
    }
    // One key alone, as the table's heading clicks sort.
    AddressList records = {record(0, "A", "x"), record(1, "C", "y"), record(2, "B", "x"), record(3, "A", "z")};
    // Leaves C, B, A, A. The list is not reset afterwards: the next sort starts from this order.
    sort_records_by(records, record_key::firma, true);
    EXPECT_EQ(ids_of(records), (std::vector<RecordId>{1, 2, 0, 3}));
    // Records 2 and 0 share the name x and keep the order the firma sort gave them, so 2 comes
    // before 0 although its id is higher.
    sort_records_by(records, record_key::name, false);
    EXPECT_EQ(ids_of(records), (std::vector<RecordId>{2, 0, 1, 3}));
}

// A short list can come out in file order by luck; with many records of few
// distinct keys, only a stable sort keeps every tie in file order.
TEST(SortRecordsByKeys, ManyTiesKeepTheirFileOrderInBothDirections) {
    AddressList records;
    const std::array<const char*, 3> companies = {"Beta", "Alpha", "Gamma"};
    // Ids 0 to 4 get Beta, Alpha, Gamma, Beta, Alpha, and the pattern repeats every five. The name
    // is the same throughout, so the second key breaks no tie.
    for (RecordId id = 0; id < 60; ++id) records.push_back(record(id, companies[(id * 7 + id / 5) % 3], "gleich"));
    for (const bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        AddressList sorted = records;
        sort_records_by_keys(sorted, firma_then_name, descending);
        ASSERT_EQ(sorted.size(), records.size());
        for (std::size_t i = 1; i < sorted.size(); ++i) {
            const std::string& before = text_of(sorted[i - 1], record_key::firma);
            const std::string& after = text_of(sorted[i], record_key::firma);
            EXPECT_TRUE(descending ? before >= after : before <= after) << i;
            if (before == after) {
                // Ids were given in list order, so within one firma they must rise, in the
                // descending run too.
                EXPECT_LT(id_of(sorted[i - 1]), id_of(sorted[i])) << "tie at " << i;
            }
        }
    }
}

TEST(SortRecordsByKeys, KeepsEveryMemberOfTheRecords) {
    // Starts in first place and has to move to second, so its additional member is checked on a
    // record that was really moved.
    AddressRecord extra = record(0, "B", "x");
    extra["eigenes"] = {{"bleibt", true}};
    AddressList records = {extra, record(1, "A", "y")};
    sort_records_by_keys(records, firma_then_name);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], extra);
}

}  // namespace
