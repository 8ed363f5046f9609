/*
 * Checks how addresses become a LabelList, which holds one run per address with its count, plus
 * the total over all runs. The CollectLabels tests pass a plain list, where inactive addresses are
 * skipped. The LabelsOfChoice tests fill an AddressesOnScreen with three lists and let the choice
 * decide which one supplies the addresses, and whether inactive ones take part.
 */
#include "export/label_list.h"

#include <gtest/gtest.h>

#include "export/label_export.h"
#include "model/address_choice.h"

namespace {

// The caller picks the id, so a test can tell by id_of which address a run came from.
AddressRecord address(int id, const char* aktiv, const char* anzahl, const char* firma = "",
                      const char* name = "Name") {
    AddressRecord record = AddressRecord::object();
    record["record_id"] = id;
    record["aktiv"] = aktiv;
    record["firma"] = firma;
    record["name"] = name;
    record["strasse"] = "Weg 1";
    record["plzort"] = "12345 Ort";
    record["email"] = "";
    record["anzahl"] = anzahl;
    return record;
}

TEST(CollectLabels, TakesActiveAddressesInOrderAsOftenAsTheirCount) {
    // Runs remain for ids 0, 5 and 7, giving 2 + 3 + 1 = 6. Ids 1, 6 and 8 are not active, "X"
    // being no "x", and ids 2, 3 and 4 ask for no labels, so they get no run at all.
    const AddressList addresses = {
        address(0, "x", "2"), address(1, "", "5"),   address(2, "x", ""),
        address(3, "x", "0"), address(4, "x", "-3"), address(5, "x", " 3 "),
        address(6, "X", "1"), address(7, "x", "+1"), address(8, "", "kaputt"),
    };
    const LabelList labels = collect_labels(addresses);
    ASSERT_EQ(labels.runs.size(), 3u);
    EXPECT_EQ(id_of(labels.runs[0].record), 0);
    EXPECT_EQ(labels.runs[0].count, 2);
    EXPECT_EQ(id_of(labels.runs[1].record), 5);
    EXPECT_EQ(labels.runs[1].count, 3);
    EXPECT_EQ(id_of(labels.runs[2].record), 7);
    EXPECT_EQ(labels.runs[2].count, 1);
    EXPECT_EQ(decimal_text(labels.total), "6");
}

TEST(CollectLabels, AddsCountsBeyondA64BitNumberExactly) {
    // Twice 9223372036854775807 plus 2 is exactly 2 to the power of 64, one more than an unsigned
    // 64-bit number holds; a wrapped sum would read 0.
    const AddressList addresses = {address(0, "x", "9223372036854775807"), address(1, "x", "9223372036854775807"),
                                   address(2, "x", "2")};
    EXPECT_EQ(decimal_text(collect_labels(addresses).total), "18446744073709551616");
}

TEST(CollectLabels, RefusesAnActiveCountThatIsNoWholeNumberNamingTheAddress) {
    const AddressList addresses = {address(0, "x", "1"), address(1, "x", "zwei", "Firma Süd", "Frau Öz")};
    try {
        collect_labels(addresses);
        FAIL() << "no error";
    } catch (const InvalidCountError& error) {
        EXPECT_EQ(id_of(error.record()), 1);
        EXPECT_STREQ(error.what(), "Ungültige Anzahl \"zwei\" bei Adresse \"Firma Süd, Frau Öz\"");
    }
}

// The three choices over a table of five addresses: sorted so that the
// table's order is not the file order, with one hidden by the search and two
// selected. Inactive ones count only where the user picked them.
TEST(LabelsOfChoice, EachChoiceTakesItsAddressesInTheTablesOrder) {
    const AddressList addresses = {address(0, "x", "2"), address(1, "", "3"), address(2, "x", "1"),
                                   address(3, "", "kaputt"), address(4, "x", "0")};
    // The screen lists hold pointers into addresses, so that list must outlive the screen and not
    // be resized meanwhile.
    const auto at = [&](int i) { return &addresses[static_cast<std::size_t>(i)]; };
    AddressesOnScreen screen;
    screen.all = {at(2), at(4), at(1), at(0), at(3)};
    screen.shown = {at(2), at(1), at(0)};
    screen.selected = {at(1), at(2)};
    struct Case {
        AddressChoice choice;
        std::vector<std::pair<RecordId, std::int64_t>> runs;
        int total;
    };
    // all_active drops the inactive id 1, and id 4 gets no run for its count of 0: 1 + 2 = 3.
    // shown keeps the inactive id 1: 1 + 3 + 2 = 6. selected follows its own list's order: 3 + 1 =
    // 4. Id 3 with its broken count is inactive, hidden and unselected, so no choice reads it.
    for (const Case& c : std::vector<Case>{{AddressChoice::all_active, {{2, 1}, {0, 2}}, 3},
                                           {AddressChoice::shown, {{2, 1}, {1, 3}, {0, 2}}, 6},
                                           {AddressChoice::selected, {{1, 3}, {2, 1}}, 4}}) {
        SCOPED_TRACE(std::string(address_choice_text(c.choice)));
        const LabelList labels = labels_of_choice(screen, c.choice);
        std::vector<std::pair<RecordId, std::int64_t>> runs;
        for (const LabelRun& run : labels.runs) runs.emplace_back(id_of(run.record), run.count);
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(decimal_text(labels.total), std::to_string(c.total));
    }
}

TEST(LabelsOfChoice, AnInactiveAddressWithABrokenCountStopsOnlyTheChoicesThatTakeIt) {
    const AddressList addresses = {address(0, "x", "1"), address(1, "", "kaputt")};
    AddressesOnScreen screen;
    screen.all = {&addresses[0], &addresses[1]};
    screen.shown = screen.all;
    screen.selected = {&addresses[0]};
    // all_active leaves out the inactive address before its count matters, and selected does not
    // contain it; shown takes it as it is and so meets "kaputt".
    EXPECT_EQ(decimal_text(labels_of_choice(screen, AddressChoice::all_active).total), "1");
    EXPECT_EQ(decimal_text(labels_of_choice(screen, AddressChoice::selected).total), "1");
    EXPECT_THROW(labels_of_choice(screen, AddressChoice::shown), InvalidCountError);
}

}  // namespace
