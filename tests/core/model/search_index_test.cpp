#include "model/search_index.h"

#include <gtest/gtest.h>

#include <string>

namespace {

AddressRecord record(RecordId id, const std::string& name, const std::string& aktiv = "x") {
    AddressRecord r = AddressRecord::object();
    r["aktiv"] = aktiv;
    r["name"] = name;
    r["record_id"] = id;
    return r;
}

// The kept texts never answer for a record whose texts have changed since.
TEST(SearchIndexTest, ARecordChangedSinceTheLastSearchIsFoldedAgain) {
    SearchIndex index;
    AddressRecord anna = record(1, "Anna MÜLLER");
    EXPECT_TRUE(index.matches(AddressSearch("müller"), anna));
    EXPECT_FALSE(index.matches(AddressSearch("schmidt"), anna));

    anna["name"] = "Anna Schmidt";
    EXPECT_TRUE(index.matches(AddressSearch("SCHMIDT"), anna));
    EXPECT_FALSE(index.matches(AddressSearch("müller"), anna));

    // Only the active mark changed: the "x" is one of the shown texts.
    anna["aktiv"] = "";
    EXPECT_FALSE(index.matches(AddressSearch("x"), anna));
    // Another record under the same id (the file was replaced meanwhile).
    EXPECT_TRUE(index.matches(AddressSearch("zoë"), record(1, "ZOË", "")));
}

TEST(SearchIndexTest, AnswersAsTheSearchItself) {
    SearchIndex index;
    const AddressRecord records[] = {record(1, "Straße"), record(2, "Strasse"), record(3, "STRASSE", ""),
                                     record(4, "")};
    for (const char* typed : {"", "strasse", "STRASSE", "straße", "x", "e\0"}) {
        const AddressSearch search(typed);
        for (const AddressRecord& r : records) {
            SCOPED_TRACE(std::string(typed) + " in " + r.dump());
            EXPECT_EQ(index.matches(search, r), search.matches(r));
            EXPECT_EQ(index.matches(search, r), search.matches(r));  // from the kept texts
        }
    }
}

}  // namespace
