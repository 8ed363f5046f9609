// Running out of memory: an allocation made to fail at every step in turn.
// The error boundary reports without letting an exception into Tcl's C code,
// and a table refresh either shows the new list whole or leaves the table,
// the list and the status bar as they were.

#include <cstdlib>
#include <new>

#include "failing_allocator.h"
#include "gui_fixture.h"
#include "record/record_order.h"
#include "toolkit.h"

namespace {

using failing_allocator::Mode;
using Rows = std::vector<std::vector<std::string>>;

// Enough for every allocation of a small refresh or report.
constexpr long max_steps = 20000;

std::string mode_name(Mode mode) { return mode == Mode::once ? "one failure" : "failures from then on"; }

TEST(ErrorBoundaryOutOfMemory, AReportThatCannotBeMadeStillEndsAtTheBoundary) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    tk::Interp interp("out-of-memory-test", "OutOfMemoryTest", "::quendal");
    std::vector<std::string> reports;
    interp.set_error_reporter(
        [&](const std::string& what, const std::string& why) { reports.push_back(what + ": " + why); });
    interp.command("::quendal::fails", "Knopf",
                   [](tk::Args) { throw std::runtime_error("kaputt, und zwar gründlich: kein Speicher mehr frei"); });

    for (const Mode mode : {Mode::always, Mode::once}) {
        SCOPED_TRACE(mode_name(mode));
        bool reached_a_whole_report = false;
        for (long step = 0; step < max_steps && !reached_a_whole_report; ++step) {
            SCOPED_TRACE("allocation " + std::to_string(step));
            reports.clear();
            testing::internal::CaptureStderr();
            {
                failing_allocator::Armed armed(step, mode);
                // Nothing but the handler and the boundary allocates in here.
                interp.call("::quendal::fails");
                reached_a_whole_report = !failing_allocator::failed_since_armed();
            }
            const std::string written = testing::internal::GetCapturedStderr();
            // Whatever failed, standard error names the handler.
            EXPECT_NE(written.find("out-of-memory-test: Knopf: "), std::string::npos) << written;
            if (reached_a_whole_report) {
                EXPECT_EQ(reports,
                          std::vector<std::string>{"Knopf: kaputt, und zwar gründlich: kein Speicher mehr frei"});
            }
        }
        EXPECT_TRUE(reached_a_whole_report);
    }
}

class TableRefreshOutOfMemory : public GuiTest {
protected:
    struct State {
        AddressList list;  // in the table's order
        Rows rows;
        std::string status;
        bool operator==(const State&) const = default;
    };
    State state() {
        AddressList shown;
        for (const AddressRecord* record : app->address_book().records_in_table_order()) shown.push_back(*record);
        return {shown, table_rows(), status_text()};
    }

    // Runs `refresh` with the allocator armed at every step in turn, until a
    // run needs no failing allocation. A run that fails must leave `before`;
    // one that returns must show `after`, which `reset` then undoes.
    void fail_at_every_step(const std::function<void()>& refresh, const State& before,
                            const std::function<State()>& after, const std::function<void()>& reset) {
        for (const Mode mode : {Mode::once, Mode::always}) {
            SCOPED_TRACE(mode_name(mode));
            bool done = false;
            long failed_runs = 0;
            for (long step = 0; step < max_steps && !done; ++step) {
                SCOPED_TRACE("allocation " + std::to_string(step));
                bool returned = false;
                bool failed = false;
                try {
                    failing_allocator::Armed armed(step, mode);
                    refresh();
                    returned = true;
                    failed = failing_allocator::failed_since_armed();
                } catch (const std::bad_alloc&) {
                }
                if (!returned) {
                    ++failed_runs;
                    ASSERT_EQ(state(), before);
                    continue;
                }
                ASSERT_EQ(state(), after());
                done = !failed;
                reset();
                ASSERT_EQ(state(), before);
            }
            EXPECT_TRUE(done);
            EXPECT_GT(failed_runs, 20);  // the refresh allocates at many steps
        }
    }
};

const std::string file_before = address_file_of({
    record_json(0, "x", "Carla", "c", "2", "Berg"),
    record_json(1, "x", "Anton", "a", "3", "Chaussee"),
    record_json(2, "", "Berta", "b", "1", "Allee"),
});
// One address more, one mark and one count changed.
const std::string file_after = address_file_of({
    record_json(0, "", "Carla", "c", "2", "Berg"),
    record_json(1, "x", "Anton", "a", "5", "Chaussee"),
    record_json(2, "", "Berta", "b", "1", "Allee"),
    record_json(3, "x", "Dora", "d", "4", "Buchweg"),
});

TEST_F(TableRefreshOutOfMemory, AReloadShowsTheNewFileWholeOrNothingOfIt) {
    write_addresses(file_before);
    start();
    const State before = state();
    ASSERT_EQ(before.status, "Adressen: 3 | Aktive Adressen: 2 | Total Kaffee: 5");
    ASSERT_EQ(table_ids(), (std::vector<std::string>{"1", "2", "0"}));  // sorted by company
    write_addresses(file_after);

    const State after{parse_address_file(file_after, ""),
                      {{"0", "", "Carla", "c", "Berg", "P", "E", "2"},
                       {"1", "x", "Anton", "a", "Chaussee", "P", "E", "5"},
                       {"2", "", "Berta", "b", "Allee", "P", "E", "1"},
                       {"3", "x", "Dora", "d", "Buchweg", "P", "E", "4"}},
                      "Adressen: 4 | Aktive Adressen: 2 | Total Kaffee: 9"};
    fail_at_every_step([this] { app->populate_table(true); }, before, [&] { return after; },
                       [this] {
                           // Back to the first display's state.
                           write_addresses(file_before);
                           app->first_sort_after_start();
                           write_addresses(file_after);
                       });
}

TEST_F(TableRefreshOutOfMemory, ASortShowsTheSortedFileWholeOrNothingOfIt) {
    write_addresses(file_before);
    start();
    click_button(".top.filter");  // file order, and only the active addresses
    const State before = state();
    ASSERT_EQ(table_ids(), (std::vector<std::string>{"0", "1"}));
    write_addresses(file_after);
    const int firma_x = heading_point(1).first;
    const int strasse_x = heading_point(3).first;

    // Each attempt sorts by another column than the one before, so each is
    // an ascending sort: by company, by street, by company, ...
    bool by_firma = false;
    const auto sorted = [&] {
        State expected{parse_address_file(file_after, ""), {}, "Adressen: 4 | Aktive Adressen: 2 | Total Kaffee: 9"};
        sort_records_by(expected.list, by_firma ? "firma" : "strasse", false);
        const std::vector<std::string> anton = {"1", "x", "Anton", "a", "Chaussee", "P", "E", "5"};
        const std::vector<std::string> dora = {"3", "x", "Dora", "d", "Buchweg", "P", "E", "4"};
        expected.rows = by_firma ? Rows{anton, dora} : Rows{dora, anton};
        return expected;
    };
    fail_at_every_step(
        [&] {
            by_firma = !by_firma;
            app->click_on_header(by_firma ? firma_x : strasse_x);
        },
        before, sorted,
        [this] {
            write_addresses(file_before);
            app->populate_table(true);
            write_addresses(file_after);
        });
}

}  // namespace
