// Every call of the disk that a command makes, failed in turn: a command that
// fails leaves the snapshot and the address file as they were, one that goes
// on despite it leaves them as it would have without it.

#include <gtest/gtest.h>

#include <cerrno>

#include "address_book_fixture.h"

namespace {

using Operation = FaultyDisk::Operation;

constexpr Operation operations[] = {
    Operation::open,       Operation::read,  Operation::write,          Operation::fsync,     Operation::close,
    Operation::dup,        Operation::fstat, Operation::fchmod,         Operation::fchown,    Operation::flock,
    Operation::readlinkat, Operation::stat,  Operation::faccessat,      Operation::mkostemps, Operation::rename,
    Operation::unlink,     Operation::mkdir, Operation::read_directory,
};

TEST_F(AddressBookFailureTest, EveryDiskCallFailedInTurnLeavesAllOrNothing) {
    for (const BookCommand& command : book_commands()) {
        SCOPED_TRACE(command.what);
        long failing_runs = 0;
        for (const Operation operation : operations) {
            SCOPED_TRACE("operation " + std::to_string(static_cast<int>(operation)));
            fail_in_turn(
                command,
                [&](long n) {
                    disk->fail(operation, EIO, FaultyDisk::any_path(), static_cast<int>(n) + 1);
                    try {
                        command.run(*book);
                    } catch (const FileError&) {
                        return true;
                    }
                    return false;
                },
                [&] { return disk->failures() > 0; });
            failing_runs += runs_that_threw;
        }
        // The reading and writing commands reach the disk at many steps; the
        // search does not read at all.
        if (std::string(command.what) == "a search") {
            EXPECT_EQ(failing_runs, 0);
        } else {
            EXPECT_GT(failing_runs, 0);
        }
    }
}

}  // namespace
