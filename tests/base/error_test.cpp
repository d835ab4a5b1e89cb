/*
 * Tests error chains and Result propagation. context() makes the new text outermost, and full_text
 * joins it outward-in with ": ". Kinds and OS codes stay findable through wrappers, and
 * ROVENDAL_ASSIGN_OR_RETURN returns early on error.
 */
#include "base/error.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "base/result.h"

namespace rovendal {
namespace {

TEST(ErrorTest, TextIsOutermostAndFullTextJoinsTheChain) {
  Error inner = Error::io(ENOENT, "No such file or directory");
  // Two context layers over the io error give two entries in causes().
  Error outer = inner.context("Could not read settings").context("load settings");
  EXPECT_EQ(outer.text(), "load settings");
  EXPECT_EQ(outer.full_text(),
            "load settings: Could not read settings: No such file or directory (os error 2)");
  ASSERT_EQ(outer.causes().size(), 2u);
}

TEST(ErrorTest, KindSurvivesAddedContext) {
  Error busy("held by 12", ErrorKind::lock_busy);
  Error wrapped = busy.context("install").context("task");
  EXPECT_TRUE(wrapped.has_kind(ErrorKind::lock_busy));
  EXPECT_FALSE(wrapped.has_kind(ErrorKind::timed_out));
  // An ENOENT io error answers both not_found and io.
  EXPECT_TRUE(Error::io(ENOENT, "x").context("y").has_kind(ErrorKind::not_found));
  EXPECT_TRUE(Error::io(ENOENT, "x").context("y").has_kind(ErrorKind::io));
  EXPECT_EQ(Error::io(EACCES, "x").context("y").any_os_code(), EACCES);
}

Result<int> half(int n) {
  if (n % 2 != 0)
    return Error("odd");
  return n / 2;
}

Result<int> quarter(int n) {
  ROVENDAL_ASSIGN_OR_RETURN(int h, half(n));
  return half(h);
}

TEST(ResultTest, PropagatesValuesAndErrors) {
  EXPECT_EQ(*quarter(8), 2);
  // quarter(6): half(6) gives 3, then half(3) fails with "odd". quarter(8): 8 gives 4, then 2.
  Result<int> failed = quarter(6);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().text(), "odd");
  Result<void> nothing = success();
  EXPECT_TRUE(nothing.ok());
}

}  // namespace
}  // namespace rovendal
