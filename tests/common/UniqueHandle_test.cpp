// The handle owner: every handle is closed exactly once, by the closer it
// came with, and never the "none" value.
#include "common/UniqueHandle.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vantrel {
namespace {

// Closes int handles (0 is none) into a log as "closer:handle".
struct LogCloser {
    using Handle = int;
    std::vector<std::string>* log = nullptr;
    const char* name = "";
    void operator()(int handle) const {
        log->push_back(std::string(name) + ":" + std::to_string(handle));
    }
};
using Owned = UniqueHandle<LogCloser>;

class UniqueHandleTest : public ::testing::Test {
protected:
    Owned owned(int handle, const char* name = "a") { return Owned(handle, LogCloser{&log, name}); }
    std::vector<std::string> log;
};

TEST_F(UniqueHandleTest, ClosesWhatItHoldsOnceAndNeverNone) {
    {
        Owned a = owned(7);
        Owned none;
        Owned zero = owned(0);
        EXPECT_TRUE(a);
        EXPECT_FALSE(none);
        EXPECT_FALSE(zero);
        EXPECT_EQ(a.get(), 7);
    }
    EXPECT_EQ(log, std::vector<std::string>{"a:7"});
}

TEST_F(UniqueHandleTest, AMovedFromOwnerClosesNothing) {
    {
        Owned first = owned(1);
        Owned second(std::move(first));
        EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): the point of the test
        EXPECT_EQ(second.get(), 1);

        Owned third;
        third = std::move(second);
        EXPECT_FALSE(second);  // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(third.get(), 1);
        EXPECT_TRUE(log.empty());

        third = std::move(third);  // moving onto itself keeps the handle
        EXPECT_EQ(third.get(), 1);
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, std::vector<std::string>{"a:1"});
}

TEST_F(UniqueHandleTest, MoveAssignmentClosesTheOldHandleWithItsOwnCloser) {
    {
        Owned target = owned(1, "old");
        target = owned(2, "new");
        EXPECT_EQ(log, std::vector<std::string>{"old:1"});
    }
    // The closer travelled with its handle.
    const std::vector<std::string> expected = {"old:1", "new:2"};
    EXPECT_EQ(log, expected);
}

TEST_F(UniqueHandleTest, ResetClosesOnceAndReleaseGivesUpUnclosed) {
    Owned a = owned(3);
    a.reset(4);
    EXPECT_EQ(log, std::vector<std::string>{"a:3"});
    a.reset();
    a.reset();
    const std::vector<std::string> closed = {"a:3", "a:4"};
    EXPECT_EQ(log, closed);
    EXPECT_FALSE(a);

    a.reset(5);
    EXPECT_EQ(a.release(), 5);
    EXPECT_FALSE(a);
    a.reset();
    EXPECT_EQ(log, closed);  // 5 is the caller's now
}

}  // namespace
}  // namespace vantrel
