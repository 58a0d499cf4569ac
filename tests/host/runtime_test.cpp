/*
 * Tests the runtime's thread spawning and semantic version parsing. spawn either returns a
 * JoinHandle, whose join() gives the work's result, or returns an OsError when the thread can't be
 * created. A fatal error in the work is printed with the thread's name and joins as an empty
 * result.
 */
#include "orven/runtime.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cerrno>
#include <string>

#include "orven/semver.hpp"

namespace {

TEST(Thread, RunsTheWorkUnderItsNameWithTheStackAsked) {
  struct Seen {
    std::string name, os_name;
    std::size_t stack = 0;
  };
  // The name is longer than 15 characters, so the OS-level name is cut short while
  // current_thread_name() keeps the full name. The stack asked for is 8 MiB.
  const orven::ThreadSettings settings{"orven:generated-context-assembly", 8u << 20};
  auto spawned = orven::spawn<Seen>(settings, [] {
    Seen seen;
    seen.name = orven::current_thread_name();
    char os_name[16] = {};
    pthread_getname_np(pthread_self(), os_name, sizeof os_name);
    seen.os_name = os_name;
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &seen.stack);
    pthread_attr_destroy(&attr);
    return seen;
  });
  ASSERT_TRUE(std::holds_alternative<orven::JoinHandle<Seen>>(spawned));
  const auto seen = std::get<orven::JoinHandle<Seen>>(spawned).join();
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->name, settings.name);
  // Linux thread names hold at most 15 characters plus the terminating nul, which is why the
  // buffer has 16 bytes and the name is compared with substr(0, 15).
  EXPECT_EQ(seen->os_name, settings.name.substr(0, 15));
  // Compared with "at least" because the system may round the stack size up.
  EXPECT_GE(seen->stack, settings.stack_size);
  EXPECT_EQ(orven::current_thread_name(), "main");
}

TEST(Thread, AStackTheSystemCannotReserveIsTheSystemsError) {
  // Larger than the whole user address space.
  auto spawned = orven::spawn<int>({"too-big", std::size_t{1} << 47}, [] { return 1; });
  ASSERT_TRUE(std::holds_alternative<orven::OsError>(spawned));
  const orven::OsError error = std::get<orven::OsError>(spawned);
  EXPECT_EQ(error.code, EAGAIN);
  EXPECT_EQ(error.debug_text(), "{ code: 11, kind: EAGAIN, message: \"Resource temporarily unavailable\" }");
}

TEST(Thread, AFatalErrorInTheWorkIsReportedForThatThreadAndJoinsEmpty) {
  testing::internal::CaptureStderr();
  // The lambda declares int as its return type, but fatal() does not return into it.
  auto spawned = orven::spawn<int>({"worker", 1u << 20}, []() -> int { orven::fatal("gave up", {"w.cpp", 7}); });
  const auto result = std::get<orven::JoinHandle<int>>(spawned).join();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "fatal error in thread 'worker' at w.cpp:7:\ngave up\n");
  EXPECT_FALSE(result.has_value());
}

TEST(SemVer, ParsesOnlySemanticVersions) {
  const auto full = orven::SemVer::parse("1.20.3-alpha.1+build.05");
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(*full, (orven::SemVer{1, 20, 3, {"alpha", "1"}, {"build", "05"}}));
  EXPECT_EQ(orven::SemVer::parse("1.0.0"), (orven::SemVer{1, 0, 0, {}, {}}));

  // Rejected inputs include missing or extra parts, leading zeros, empty pre-release or build
  // parts, a 'v' prefix, trailing space and non-digits. The last one is 2^64, one more than a
  // 64-bit part can hold.
  for (const char* bad : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.0.0-", "1.0.0-01", "1.0.0+", "1.0.0-a..b", "v1.0.0",
                          "1.0.0 ", "1.x.0", "18446744073709551616.0.0"}) {
    EXPECT_FALSE(orven::SemVer::parse(bad).has_value()) << '"' << bad << '"';
  }
}

}  // namespace
