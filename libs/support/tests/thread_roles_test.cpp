/*
 * Death tests for ThreadRoles: a main-thread call from a second thread, and an audio scope entered
 * while another thread holds one, must both stop the process with the given message. Without
 * THREAD_CHECKS the checks compile to nothing, so both tests skip.
 */
#include "support/thread_roles.h"

#include <gtest/gtest.h>

#include <thread>

namespace mosswork {
namespace {

TEST(ThreadRoles, MainCallsFromAnotherThreadStopTheProcess) {
  if (!THREAD_CHECKS) GTEST_SKIP() << "checks are compiled in the sanitizer builds only";
  ThreadRoles roles;
  roles.expect_main("on the creating thread");
  EXPECT_DEATH(std::thread([&] { roles.expect_main("load state"); }).join(),
               "main-thread call on another thread: load state");
}

TEST(ThreadRoles, AudioCallsMayComeFromAnyOneThreadButNeverOverlap) {
  if (!THREAD_CHECKS) GTEST_SKIP() << "checks are compiled in the sanitizer builds only";
  ThreadRoles roles;
  {
    auto outer = roles.enter_audio("process");
    // The depth count lets the same thread nest; once both scopes close the owner is cleared,
    // which is why a different thread may then enter.
    auto inner = roles.enter_audio("flush inside process");  // the same thread nests
  }
  std::thread([&] { auto scope = roles.enter_audio("process on the audio thread"); }).join();
  // held keeps this thread as owner, so the second thread's enter_audio must fail.
  auto held = roles.enter_audio("process");
  EXPECT_DEATH(std::thread([&] { auto scope = roles.enter_audio("flush"); }).join(),
               "audio-thread call while another thread is inside one: flush");
}

}  // namespace
}  // namespace mosswork
