// Every allocation that a command makes, failed in turn (once, and from then
// on): a command that fails leaves the snapshot and the address file as they
// were, one that returns leaves them as it would have without the failure.

#include <gtest/gtest.h>

#include <new>

#include "address_book_fixture.h"
#include "failing_allocator.h"

namespace {

using failing_allocator::Mode;

TEST_F(AddressBookFailureTest, EveryAllocationFailedInTurnLeavesAllOrNothing) {
    for (const BookCommand& command : book_commands()) {
        for (const Mode mode : {Mode::once, Mode::always}) {
            SCOPED_TRACE(std::string(command.what) +
                         (mode == Mode::once ? ", one failure" : ", failures from then on"));
            bool failed = false;
            fail_in_turn(
                command,
                [&](long n) {
                    try {
                        failing_allocator::Armed armed(n, mode);
                        command.run(*book);
                        failed = failing_allocator::failed_since_armed();
                    } catch (const std::bad_alloc&) {
                        return true;
                    }
                    return false;
                },
                [&] { return failed; });
            EXPECT_GT(runs_that_threw, 0);
        }
    }
}

}  // namespace
