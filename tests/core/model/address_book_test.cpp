// The main window's model: what its snapshot shows after each command, read
// back as ids and the status text, and the address file after each change.

#include "model/address_book.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "address_book_fixture.h"
#include "export/label_export.h"

namespace {

// The fixture's SetUp opens the model without writing an address file, so the first display runs
// with no file at all. That is no error: it gives an empty table and zero counts, and showing must
// not create the file either.
TEST_F(AddressBookTest, NoAddressFileShowsNothingAndCountsZero) {
    book->first_sort_after_start();
    EXPECT_TRUE(table().empty());
    EXPECT_EQ(status(), "Adressen: 0 | Aktive Adressen: 0 | Total Kaffee: 0");
    EXPECT_FALSE(path_exists(file()));
}

TEST_F(AddressBookTest, TheFirstDisplayIsSortedByCompanyThenNameWithNoHeadingShown) {
    // The two Alpha records stand in the file with Zoe before Max, so a sort by company alone that
    // kept ties in place would give 1, 2, 0. The name as second key turns them into 2, 1, 0.
    write_addresses(
        {address(0, "x", "Beta", "Anna"), address(1, "x", "Alpha", "Zoe"), address(2, "x", "Alpha", "Max")});
    book->first_sort_after_start();
    EXPECT_EQ(table(), (Ids{2, 1, 0}));
    // A sort is set although no column is named: an order by two keys belongs to no single
    // heading. An unset sort would mean file order, as after a reload.
    ASSERT_TRUE(book->snapshot().sort);
    EXPECT_EQ(book->snapshot().sort->column(), std::nullopt);
}

struct CountCase {
    const char* what;
    AddressList records;
    std::string status;
};

TEST_F(AddressBookTest, TheCountsTakeTheActiveAddressesAndTheirWholeNumbers) {
    const std::string largest = "9223372036854775807";
    // In the first case four marks are exactly "x" (ids 0, 1, 4 and 5); "X" is not active. The
    // total is 3 - 1 + 7 = 9, as "viele" counts as an active address but adds nothing. In the
    // second case the sum of two largest signed 64-bit values no longer fits that type, so the
    // total has to be kept wider.
    const std::vector<CountCase> cases = {
        {"negative, blanks and leading zeros count by their value; other marks and texts do not",
         {address(0, "x", "A", "a", "3"), address(1, "x", "B", "b", "-1"), address(2, "", "C", "c", "7"),
          address(3, "X", "D", "d", "5"), address(4, "x", "E", "e", " 007 "), address(5, "x", "F", "f", "viele")},
         "Adressen: 6 | Aktive Adressen: 4 | Total Kaffee: 9"},
        {"the largest counts, summed exactly",
         {address(0, "x", "A", "a", largest), address(1, "x", "B", "b", largest)},
         "Adressen: 2 | Aktive Adressen: 2 | Total Kaffee: 18446744073709551614"},
        {"none active", {address(0, "", "A", "a", "4")}, "Adressen: 1 | Aktive Adressen: 0 | Total Kaffee: 0"},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_addresses(c.records);
        // The same book goes through all cases, so the counts have to be replaced by each reload,
        // not added to those of the case before.
        book->populate_table();
        EXPECT_EQ(status(), c.status);
    }
}

TEST_F(AddressBookTest, TheFilterShowsTheActiveAddressesInFileOrderAndCountsThemAll) {
    write_addresses(
        {address(0, "x", "B", "b"), address(1, "", "A", "a"), address(2, "nein", "C", "c"), address(3, "x", "A", "z")});
    book->first_sort_after_start();
    // The first sort gives A a, A z, B, C. The filter then reads the file again and drops this
    // sort, which is why 0 stands before 3 below although its company sorts later.
    ASSERT_EQ(rows(), (Ids{1, 3, 0, 2}));
    book->set_filter(true);
    EXPECT_EQ(table(), (Ids{0, 1, 2, 3}));  // the hidden ones stay in the table
    EXPECT_EQ(rows(), (Ids{0, 3}));
    // The status counts the whole list, not the rows that show: the two hidden addresses are still
    // among the 4. "nein" is not an active mark, so 1 + 1 = 2 coffees remain.
    EXPECT_EQ(status(), "Adressen: 4 | Aktive Adressen: 2 | Total Kaffee: 2");
    book->set_filter(false);
    // Turning the filter off does not bring the earlier sort back; the rows stand in file order
    // and the sort is unset.
    EXPECT_EQ(rows(), (Ids{0, 1, 2, 3}));
    EXPECT_FALSE(book->snapshot().sort);
}

// Every column orders the four addresses differently, and none in file
// order or its reverse: a sort by the wrong key, in the wrong direction or
// not at all shows.
TEST_F(AddressBookTest, HeadingClicksSortAndTurnTheDirectionAsTheHeadingStateSays) {
    // One click on a heading and the ids that must show after it, from the top row down.
    struct Click {
        std::string_view key;
        Ids ids;
    };
    struct Sequence {
        const char* what;
        std::vector<Click> clicks;
    };
    // The ascending orders, worked out by hand from the records below. Capitals come before small
    // letters and "Ä" after both: the companies run Alpha, Beta, Gamma, alpha, and the names Max,
    // Zoe, anna, Ärger. Changed records need new lists here.
    const Ids aktiv{1, 2, 3, 0}, firma{2, 0, 3, 1}, name{2, 0, 1, 3}, plzort{3, 1, 2, 0}, email{3, 2, 0, 1},
        anzahl{2, 1, 0, 3};
    // Reversing the ascending ids gives the descending order only because no two addresses share a
    // text in a column. With equal texts, which may keep their file order in both directions, this
    // would not hold.
    const auto down = [](Ids ids) { return Ids(ids.rbegin(), ids.rend()); };
    const std::vector<Sequence> sequences = {
        {"the name counts as sorted ascending at the start", {{"name", down(name)}, {"name", name}}},
        {"company twice, then the name", {{"firma", firma}, {"firma", down(firma)}, {"name", name}}},
        {"a new heading after a descending one starts ascending",
         {{"plzort", plzort}, {"plzort", down(plzort)}, {"email", email}}},
        {"a third click ascends again", {{"aktiv", aktiv}, {"aktiv", down(aktiv)}, {"aktiv", aktiv}}},
        {"the count sorts as text: 10 before 2", {{"anzahl", anzahl}}},
    };
    // address() gives every record the same place and e-mail, so sorting by those two columns
    // would show nothing. This sets distinct texts in a copy of the record.
    const auto with = [](AddressRecord record, const char* plzort, const char* email) {
        record["plzort"] = plzort;
        record["email"] = email;
        return record;
    };
    write_addresses({with(address(0, "x", "Beta", "Zoe", "2"), "80331 München", "c@x.de"),
                     with(address(1, "", "alpha", "anna", "10"), "10115 Berlin", "d@x.de"),
                     with(address(2, "X", "Alpha", "Max", "1"), "50667 Köln", "b@x.de"),
                     with(address(3, "ja", "Gamma", "Ärger", "9"), "01067 Dresden", "a@x.de")});
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.what);
        // A fresh model for each sequence, because the heading's state outlives reloads: otherwise
        // the last click of one sequence would decide the direction of the first click of the
        // next.
        open();
        book->first_sort_after_start();
        for (const Click& click : sequence.clicks) {
            book->click_on_header(click.key);
            EXPECT_EQ(rows(), click.ids) << click.key;
            ASSERT_TRUE(book->snapshot().sort);
            EXPECT_EQ(book->snapshot().sort->column(), click.key);
            // The direction is held twice, in the snapshot's sort and in the heading's state.
            // After a click that succeeds both must agree.
            EXPECT_EQ(book->snapshot().sort->descending, book->last_heading().descending);
        }
    }
    // Every record has a "record_id", but it is not a column to sort by, so the key is refused
    // with an exception.
    EXPECT_THROW(book->click_on_header("record_id"), std::invalid_argument);
}

// The heading's state is no part of what the table shows: reloads keep it,
// and a sort whose reading fails has turned it all the same.
TEST_F(AddressBookTest, TheHeadingStateOutlivesReloadsAndAFailedRead) {
    write_addresses({address(0, "x", "B", "b"), address(1, "x", "A", "a")});
    book->first_sort_after_start();
    // The start counts as sorted by name, so the company is a new heading here and its first click
    // sorts ascending.
    book->click_on_header("firma");
    book->populate_table();
    // The reload takes the sort out of the snapshot, while last_heading() still remembers the
    // company as ascending.
    EXPECT_FALSE(book->snapshot().sort);
    book->click_on_header("firma");  // the same heading as before the reload: descending
    EXPECT_EQ(rows(), (Ids{0, 1}));
    EXPECT_TRUE(book->snapshot().sort->descending);

    const Shown before = shown();
    // Not valid JSON, so the click below turns the heading first and then fails to read. The
    // direction goes from descending to ascending without being shown, and the next successful
    // click turns it to descending again.
    write_text_file(file(), "[kaputt");
    EXPECT_THROW(book->click_on_header("firma"), AddressFileError);
    EXPECT_EQ(shown(), before);
    EXPECT_FALSE(book->last_heading().descending);
    write_addresses({address(0, "x", "B", "b"), address(1, "x", "A", "a")});
    book->click_on_header("firma");
    EXPECT_TRUE(book->snapshot().sort->descending) << "turned twice since the last sort shown";
}

TEST_F(AddressBookTest, SortingReadsTheFileAnewAndKeepsTheFilter) {
    write_addresses({address(0, "x", "Beta", "a"), address(1, "", "Alpha", "b")});
    book->first_sort_after_start();
    book->set_filter(true);
    // The file gains an address after the display. The click has to show it, still under the
    // filter: Aaa (4) comes before Beta (0), and the inactive Alpha is counted among the 3 but
    // hidden.
    write_addresses({address(0, "x", "Beta", "a"), address(1, "", "Alpha", "b"), address(4, "x", "Aaa", "neu")});
    book->click_on_header("firma");
    EXPECT_EQ(rows(), (Ids{4, 0}));
    EXPECT_EQ(status(), "Adressen: 3 | Aktive Adressen: 2 | Total Kaffee: 2");
}

TEST_F(AddressBookTest, TheSearchNarrowsWithoutReadingTheFileAndKeepsTheOrderAndTheFilter) {
    write_addresses({address(0, "x", "Bäckerei", "Jürgen Müller"), address(1, "", "", "ANNA MÜLLER"),
                     address(2, "x", "Weingut", "Klaus")});
    book->first_sort_after_start();
    book->click_on_header("name");  // descending
    // The names descend as Klaus, Jürgen, ANNA. The start counts as ascending by name, so a single
    // click is enough for this.
    ASSERT_EQ(rows(), (Ids{2, 0, 1}));
    const std::string file_before = read_text_file(file());
    // The file now holds one other address that also matches the search. If the search read the
    // file, the list would shrink from 3 records to 1.
    write_addresses({address(0, "x", "Neu", "Müller")});
    book->set_search("müller");
    // The match ignores case, for the umlaut too: "müller" finds "ANNA MÜLLER". The two hits keep
    // the descending order of the names.
    EXPECT_EQ(rows(), (Ids{0, 1}));
    EXPECT_EQ(table(), (Ids{2, 0, 1}));
    EXPECT_EQ(book->snapshot().list->size(), 3u) << "the file was not read";
    EXPECT_TRUE(book->snapshot().sort);
    // Unlike the search, the filter reads the file, so the three addresses have to be back before
    // it is set.
    write_text_file(file(), file_before);
    book->set_filter(true);
    EXPECT_EQ(rows(), (Ids{0})) << "the search stays through the reload";
    book->set_search("");
    EXPECT_EQ(rows(), (Ids{0, 2}));
}

TEST_F(AddressBookTest, InsertIntoNoFileWritesTheDefaultAddressWithIdZero) {
    book->first_sort_after_start();
    book->insert_record();
    // Compared as text, not as parsed records, because the layout counts as well: four blanks of
    // indentation, the keys in this order, the id as a number while the count is a text, and no
    // line break at the end.
    EXPECT_EQ(read_text_file(file()),
              "[\n    {\n        \"aktiv\": \"x\",\n        \"firma\": \"Firma\",\n        \"name\": \"Name\",\n"
              "        \"strasse\": \"Strasse\",\n        \"plzort\": \"Plz/Ort\",\n        \"email\": \"E-Mail\",\n"
              "        \"anzahl\": \"1\",\n        \"record_id\": 0\n    }\n]");
    EXPECT_EQ(shown().list, stored());
    EXPECT_EQ(rows(), (Ids{0}));
    EXPECT_EQ(status(), "Adressen: 1 | Aktive Adressen: 1 | Total Kaffee: 1");
}

TEST_F(AddressBookTest, InsertTakesTheLargestIdPlusOneAndShowsFileOrder) {
    // The largest id stands first in the file. Taking the last record's id plus one would give 1,
    // and the number of records would give 2; the right answer is 5 + 1 = 6.
    write_addresses({address(5, "x", "Zeta", "z"), address(0, "x", "Alpha", "a")});
    book->first_sort_after_start();
    ASSERT_EQ(rows(), (Ids{0, 5}));
    book->insert_record();
    EXPECT_EQ(rows(), (Ids{5, 0, 6}));
    // An insert ends the sort: the new address stands at the end, as in the file, and no heading
    // may claim an order the rows no longer have.
    EXPECT_FALSE(book->snapshot().sort);
    EXPECT_EQ(shown().list, stored());
}

TEST_F(AddressBookTest, DeleteDropsTheAddressAndTheLastOneLeavesNothing) {
    write_addresses({address(1, "x", "B", "b", "2"), address(3, "x", "A", "a", "4")});
    book->first_sort_after_start();
    book->delete_by_id(1);
    EXPECT_EQ(rows(), (Ids{3}));
    EXPECT_EQ(status(), "Adressen: 1 | Aktive Adressen: 1 | Total Kaffee: 4");
    book->delete_by_id(3);
    // Deleting the last address leaves a file with an empty list; the file itself is not removed.
    EXPECT_EQ(read_text_file(file()), "[]");
    EXPECT_TRUE(table().empty());
    EXPECT_EQ(status(), "Adressen: 0 | Aktive Adressen: 0 | Total Kaffee: 0");
}

// The new rows, the rows gone and the filter's and the search's choice, in
// file order after each change, also where the table showed another order
// or rows that a toggle left showing.
TEST_F(AddressBookTest, RowsShowInFileOrderAfterEachInsertAndDelete) {
    write_addresses({address(0, "x", "Beta", "b"), address(1, "", "Alpha", "a"), address(2, "x", "Gamma", "g"),
                     address(3, "", "Delta", "d")});
    book->first_sort_after_start();
    ASSERT_EQ(rows(), (Ids{1, 0, 3, 2}));
    // One step of a single running session. Each step starts from the file, filter, search and
    // sort that the steps before it left, so a step moved or added changes the ids expected
    // further down.
    struct Step {
        const char* what;
        std::function<void()> run;
        Ids rows;
    };
    // Inserted addresses carry the default mark "x" and the name "Name". That is why 4 to 7 show
    // under the filter and why the search for "elta" finds only Delta (3). In the sort by name,
    // descending, "b" (0) and "a" (1) come before "Name", as small letters rank above capitals,
    // and the equal names 5, 6 and 7 keep their file order.
    const std::vector<Step> steps = {
        {"insert after the sorted start", [&] { book->insert_record(); }, {0, 1, 2, 3, 4}},
        {"insert in file order", [&] { book->insert_record(); }, {0, 1, 2, 3, 4, 5}},
        {"delete in the middle", [&] { book->delete_by_id(2); }, {0, 1, 3, 4, 5}},
        {"the filter on", [&] { book->set_filter(true); }, {0, 4, 5}},
        {"insert under the filter", [&] { book->insert_record(); }, {0, 4, 5, 6}},
        {"delete under the filter", [&] { book->delete_by_id(4); }, {0, 5, 6}},
        {"a toggle under the filter keeps its row", [&] { book->toggle_active({0}); }, {0, 5, 6}},
        {"until the insert after it", [&] { book->insert_record(); }, {5, 6, 7}},
        {"a toggle there and back, then a delete",
         [&] {
             // Two toggles in separate commands restore the mark, so 6 is active again when the
             // delete applies the filter anew and has to stay.
             book->toggle_active({6});
             book->toggle_active({6});
             book->delete_by_id(7);
         },
         {5, 6}},
        {"a toggle, then the reload of a closing dialog",
         [&] {
             // The toggle makes 5 inactive but leaves its row showing. The reload applies the
             // filter again, and only then does the row go.
             book->toggle_active({5});
             book->populate_table();
         },
         {6}},
        {"the filter off", [&] { book->set_filter(false); }, {0, 1, 3, 5, 6}},
        {"a search", [&] { book->set_search("elta"); }, {3}},
        {"insert under the search, which hides the new address", [&] { book->insert_record(); }, {3}},
        {"delete under the search", [&] { book->delete_by_id(3); }, {}},
        {"the search emptied: the new address took the highest id plus one",
         [&] { book->set_search(""); },
         {0, 1, 5, 6, 7}},
        {"a sort by name, descending: the start counts as sorted by name",
         [&] { book->click_on_header("name"); },
         {0, 1, 5, 6, 7}},
        {"delete after the sort", [&] { book->delete_by_id(1); }, {0, 5, 6, 7}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        EXPECT_EQ(rows(), step.rows);
        EXPECT_EQ(shown().list, stored());
        // Counting the stored file from scratch checks the snapshot's counts after each step, so a
        // change that adjusted them wrongly shows at the step that did it.
        EXPECT_EQ(book->snapshot().counts, count_address_records(stored()));
    }
}

TEST_F(AddressBookTest, ToggleTurnsTheMarksAndKeepsTheRowsAndTheSort) {
    write_addresses({address(0, "x", "A", "a", "2"), address(1, "", "B", "b", "3"), address(2, "x", "C", "c", "4"),
                     address(3, "ja", "D", "d", "5")});
    book->first_sort_after_start();
    book->click_on_header("firma");
    book->click_on_header("firma");  // descending
    const Ids order = table();
    // The id 2 is given twice and must turn once: its "x" becomes empty, where two turns would
    // leave "x". Any text counts as a mark here, so "ja" is cleared too, although it is not
    // counted as active. Afterwards 0 and 1 are active, with 2 + 3 = 5 coffees.
    book->toggle_active({1, 2, 3, 2});
    std::vector<std::string> marks;
    for (const AddressRecord& record : stored()) marks.push_back(text_of(record, "aktiv"));
    EXPECT_EQ(marks, (std::vector<std::string>{"x", "x", "", ""}));
    EXPECT_EQ(table(), order);
    EXPECT_EQ(book->snapshot().sort->column(), "firma");
    EXPECT_EQ(status(), "Adressen: 4 | Aktive Adressen: 2 | Total Kaffee: 5");
    EXPECT_EQ(shown().list, stored());
    // rows_stay marks a change after which the table's rows keep their places, so that only their
    // texts need to be shown anew.
    EXPECT_TRUE(book->snapshot().change.rows_stay);
}

// Ids in the order of a file put together by hand.
TEST_F(AddressBookTest, ToggleFindsTheAddressesWhereTheIdsDoNotRise) {
    // With the ids 1, 5, 3 a binary search for 3 would meet 5 in the middle, go left and miss it.
    // The ids to toggle are not given in file order either.
    write_addresses({address(1, "x", "A", "a", "2"), address(5, "x", "B", "b", "3"), address(3, "x", "C", "c", "4")});
    book->populate_table();
    book->toggle_active({3, 1});
    EXPECT_EQ(shown().list, stored());
    EXPECT_EQ(text_of(stored()[0], "aktiv"), "");
    EXPECT_EQ(text_of(stored()[1], "aktiv"), "x");
    EXPECT_EQ(text_of(stored()[2], "aktiv"), "");
    EXPECT_EQ(status(), "Adressen: 3 | Aktive Adressen: 1 | Total Kaffee: 3");
}

TEST_F(AddressBookTest, ToggleOfAddressesNoLongerThereWritesNothing) {
    write_addresses({address(0, "x", "A", "a")});
    book->populate_table();
    const std::string before = read_text_file(file());
    const Shown shown_before = shown();
    // An id that is not in the file and an empty selection are both accepted without an exception,
    // and neither changes the file or the snapshot.
    book->toggle_active({7});
    book->toggle_active({});
    EXPECT_EQ(read_text_file(file()), before);
    EXPECT_EQ(shown(), shown_before);
}

// The marks go into the file as another program left it: where its
// addresses still stand in the same places, the rows stay and show its
// texts, counted anew; otherwise the file shows in file order.
TEST_F(AddressBookTest, AToggleAfterAnotherProgramsChangeShowsTheFileAsWritten) {
    // What the other program leaves in the file between the display and the toggle, and what must
    // show after address 0 is toggled.
    struct Case {
        const char* what;
        AddressList theirs;
        Ids rows;
        bool rows_stay;
        std::string status;
    };
    // The toggle makes 0 inactive in both cases. In the first, both ids are still in their places,
    // so the descending rows 1, 0 stay and the total is the other program's 7. In the second, the
    // added address changes the places, so the rows fall back to file order and the total is 3 + 4
    // = 7.
    const std::vector<Case> cases = {
        {"a text and a count changed, the ids in their places",
         {address(0, "x", "Alpha", "a", "2"), address(1, "x", "Bern", "b", "7")},
         {1, 0},
         true,
         "Adressen: 2 | Aktive Adressen: 1 | Total Kaffee: 7"},
        {"an address added",
         {address(0, "x", "Alpha", "a", "2"), address(1, "x", "Bern", "b", "3"), address(2, "x", "Gamma", "g", "4")},
         {0, 1, 2},
         false,
         "Adressen: 3 | Aktive Adressen: 2 | Total Kaffee: 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_addresses({address(0, "x", "Alpha", "a", "2"), address(1, "x", "Beta", "b", "3")});
        open();
        book->populate_table();
        book->click_on_header("firma");
        book->click_on_header("firma");  // descending: 1, 0
        write_addresses(c.theirs);
        book->toggle_active({0});
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(book->snapshot().change.rows_stay, c.rows_stay);
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(shown().list, stored());
        // The table was read with "Beta". Finding "Bern" in the file shows that the toggle changed
        // the mark in the other program's records and did not write the table's older ones over
        // them.
        EXPECT_EQ(text_of(stored()[1], "firma"), "Bern");
        // The counts the next changes start from are the file's.
        book->insert_record();
        EXPECT_EQ(book->snapshot().counts, count_address_records(stored()));
        book->delete_by_id(0);
        EXPECT_EQ(book->snapshot().counts, count_address_records(stored()));
    }
}

TEST_F(AddressBookTest, AnImportAppendsWhatItsBuilderMakesOfTheFileInOneRewrite) {
    write_addresses({address(4, "", "Café", "")});
    book->first_sort_after_start();
    // Changed by hand meanwhile: the builder sees the file, not the table.
    write_addresses({address(4, "", "Café", ""), address(6, "x", "Von Hand", "h")});
    AddressList seen;
    // The builder is given the records as read from the file at that moment and returns the ones
    // to append. The model, not the builder, gives them their ids.
    book->import_records([&](const AddressList& in_file) {
        seen = in_file;
        AddressRecord imported = address(0, "x", "Neu", "n", "3");
        // address() always sets an id, so it is taken out to leave the record as an import
        // delivers it. The ids given are then 7 and 8, counted on from the 6 added by hand. The
        // same record returned twice is kept as two addresses.
        imported.erase("record_id");
        return AddressList{imported, imported};
    });
    EXPECT_EQ(seen.size(), 2u);
    const AddressList records = stored();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(id_of(records[2]), 7);
    EXPECT_EQ(id_of(records[3]), 8);
    EXPECT_EQ(rows(), (Ids{4, 6, 7, 8}));
    // Active are the one added by hand with 1 coffee and the two imported with 3 each, so 1 + 3 +
    // 3 = 7.
    EXPECT_EQ(status(), "Adressen: 4 | Aktive Adressen: 3 | Total Kaffee: 7");

    const std::string before = read_text_file(file());
    book->import_records([](const AddressList&) { return AddressList{}; });
    EXPECT_EQ(read_text_file(file()), before) << "nothing to add, nothing written";
}

// A failed read leaves the snapshot as it was, and a refresh whose table
// could not be made ready for it (Ready) as well.
TEST_F(AddressBookTest, ACommandThatFailsBeforeItIsTakenLeavesTheSnapshot) {
    write_addresses({address(0, "x", "A", "a", "3"), address(1, "", "B", "b")});
    book->first_sort_after_start();
    // The toggle keeps the sort of the first display, so the snapshot holds something a reload
    // would drop: a command that took its new state too early would show in the comparison.
    book->toggle_active({1});
    const Shown before = shown();
    // The pointer is compared besides the contents, so that a list replaced by an equal copy is
    // noticed too.
    const AddressList* const list = book->snapshot().list.get();
    // Stands for a table that cannot be made ready: it throws when it is handed the new snapshot,
    // before the model has taken it over.
    const auto refuse = [](const AddressSnapshot&) { throw std::runtime_error("keine Tabelle"); };
    const std::vector<std::pair<const char*, std::function<void()>>> commands = {
        {"reload", [&] { book->populate_table(refuse); }},
        {"filter", [&] { book->set_filter(true, refuse); }},
        {"search", [&] { book->set_search("a", refuse); }},
        {"sort", [&] { book->click_on_header("name", refuse); }},
        {"first display", [&] { book->first_sort_after_start(refuse); }},
    };
    for (const auto& [what, command] : commands) {
        SCOPED_TRACE(what);
        EXPECT_THROW(command(), std::runtime_error);
        EXPECT_EQ(shown(), before);
        EXPECT_EQ(book->snapshot().list.get(), list);
    }
    write_text_file(file(), "[{\"record_id\": 0}, kaputt]");
    EXPECT_THROW(book->populate_table(), AddressFileError);
    // An insert has to read the file before it can add to it, so a damaged file stops it as well.
    EXPECT_THROW(book->insert_record(), AddressFileError);
    EXPECT_EQ(shown(), before);
}

TEST_F(AddressBookTest, TheChosenRecordsComeInTheTablesOrder) {
    write_addresses({address(0, "x", "C", "c", "2"), address(1, "", "A", "a", "5"), address(2, "x", "B", "b", "1")});
    book->first_sort_after_start();  // 1, 2, 0
    // Only id 2 contains a "b". The search separates the calls below that follow the whole table
    // from those that follow the visible rows.
    book->set_search("b");
    const auto ids = [](const RecordOrder& records) {
        Ids found;
        for (const AddressRecord* record : records) found.push_back(id_of(*record));
        return found;
    };
    EXPECT_EQ(ids(book->records_in_table_order()), (Ids{1, 2, 0}));
    EXPECT_EQ(ids(book->shown_records()), (Ids{2}));
    // The result follows the table, not the order of the ids asked for, and the search does not
    // narrow it. The unknown id 9 is left out without an error.
    EXPECT_EQ(ids(book->records_with_ids({0, 1, 9})), (Ids{1, 0}));
    // Of the selected ids, those of the rows that show.
    const AddressesOnScreen screen = book->on_screen({0, 2});
    EXPECT_EQ(ids(screen.all), (Ids{1, 2, 0}));
    EXPECT_EQ(ids(screen.shown), (Ids{2}));
    EXPECT_EQ(ids(screen.selected), (Ids{2}));
    // The labels come from the active addresses, whether the search shows them or not: 1 for id 2
    // and 2 for id 0. The 5 of the inactive address is not added.
    EXPECT_EQ(decimal_text(book->count_labels()), "3");
    const LabelList labels = book->labels_of_active();
    // One run for each active address, in table order; the count of labels does not multiply the
    // runs.
    ASSERT_EQ(labels.runs.size(), 2u);
    EXPECT_EQ(id_of(labels.runs[0].record), 2);
    EXPECT_EQ(id_of(labels.runs[1].record), 0);

    // The status text merely leaves out a count that is no number. For labels the same text is an
    // error, as there is no telling how many to make.
    write_addresses({address(0, "x", "C", "c", "zwei")});
    book->populate_table();
    EXPECT_THROW(book->count_labels(), InvalidCountError);
    EXPECT_THROW(book->labels_of_active(), InvalidCountError);
}

// Each written change is kept as a step, with the records before and after
// it, as taking it back needs them.
TEST_F(AddressBookTest, EachWrittenChangeIsAStepWithItsRecordsBeforeAndAfter) {
    using Command = RecordedChange::Command;
    write_addresses({address(0, "x", "A", "a")});
    book->populate_table();
    // Fetches the newest step on every use, since each command may add one. It dereferences the
    // result, so it may only be called once a change has been written.
    const auto newest = [&]() -> const RecordedChange& { return *book->history().next_undo(); };
    book->insert_record();
    EXPECT_EQ(newest().command, Command::insert);
    EXPECT_TRUE(newest().before.empty());
    ASSERT_EQ(newest().after.size(), 1u);
    EXPECT_EQ(newest().after[0].dump(), R"({"aktiv":"x","firma":"Firma","name":"Name","strasse":"Strasse",)"
                                        R"("plzort":"Plz/Ort","email":"E-Mail","anzahl":"1","record_id":1})");
    // Places are positions in the file, not ids: the new address is the second record, at 1. Its
    // id is 1 as well, but only because the largest id before it was 0.
    EXPECT_EQ(newest().places, RecordPlaces{1});
    // Several addresses toggled by one command make one step, so a single undo takes all of them
    // back.
    book->toggle_active({0, 1});
    EXPECT_EQ(newest().command, Command::toggle);
    ASSERT_EQ(newest().before.size(), 2u);
    EXPECT_EQ(text_of(newest().before[0], "aktiv"), "x");
    EXPECT_EQ(text_of(newest().after[0], "aktiv"), "");
    EXPECT_EQ(id_of(newest().after[1]), 1);
    book->delete_by_id(0);
    EXPECT_EQ(newest().command, Command::remove);
    ASSERT_EQ(newest().before.size(), 1u);
    // The removed record is kept as it was just before the delete, with the mark the toggle had
    // cleared, not as it was first read.
    EXPECT_EQ(text_of(newest().before[0], "aktiv"), "");
    EXPECT_EQ(newest().places, RecordPlaces{0});
    book->import_records([](const AddressList&) { return AddressList{{{"name", "Neu"}}}; });
    EXPECT_EQ(newest().command, Command::import);
    ASSERT_EQ(newest().after.size(), 1u);
    // The step holds the record as written, with the id it was given, although the builder
    // returned only a name. The largest id left in the file is 1, hence 2.
    EXPECT_EQ(id_of(newest().after[0]), 2);
    book->toggle_active({9});  // writes nothing
    // The insert, the toggle, the delete and the import make four steps. The toggle of the unknown
    // id 9 adds none, so an undo never meets a step that changed nothing.
    EXPECT_EQ(book->history().undo_steps(), 4u);
}

}  // namespace
