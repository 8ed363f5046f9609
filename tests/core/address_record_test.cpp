/*
 * Checks reading a record's id and text by key, and the mark that makes it active.
 */
#include "address_record.h"

#include <gtest/gtest.h>

TEST(RecordAccess, TextIdAndActiveMark) {
    AddressRecord record = {{"record_id", 12}, {"aktiv", "x"}, {"name", "N"}};
    EXPECT_EQ(id_of(record), 12);
    EXPECT_EQ(text_of(record, "name"), "N");
    EXPECT_EQ(text_of(record, "firma"), "");
    EXPECT_TRUE(is_active(record));
    // Near misses of the lone lowercase x must not count.
    for (const char* mark : {"", "X", "x ", "ja", "1"}) {
        record["aktiv"] = mark;
        EXPECT_FALSE(is_active(record)) << mark;
    }
    record.erase("aktiv");
    EXPECT_FALSE(is_active(record));
}
