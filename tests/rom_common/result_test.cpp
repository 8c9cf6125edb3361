#include "rom_common/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

#include "rom_common/io_error.h"

namespace {

struct Refusal {
  int code = 0;
};

using Counted = rom::Result<std::unique_ptr<int>, Refusal>;

Counted made(bool ok) {
  if (ok)
    return std::make_unique<int>(7);
  return Refusal{3};
}

TEST(Result, HoldsTheValueOrTheErrorAndRefusesTheOtherSide) {
  Counted value = made(true);
  ASSERT_TRUE(value.ok());
  EXPECT_TRUE(static_cast<bool>(value));
  EXPECT_EQ(*value.value(), 7);
  EXPECT_THROW(value.error(), std::bad_variant_access);

  Counted error = made(false);
  ASSERT_FALSE(error.ok());
  EXPECT_FALSE(static_cast<bool>(error));
  EXPECT_EQ(error.error().code, 3);
  EXPECT_THROW(error.value(), std::bad_variant_access);
}

// A value that cannot be copied is taken out of a result that is done with.
TEST(Result, GivesUpItsValueWhenMovedFrom) {
  Counted result = made(true);
  std::unique_ptr<int> taken = std::move(result).value();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 7);
  EXPECT_EQ(result.value(), nullptr);
}

// Code written against the variants the core gave before still reads a result.
TEST(Result, ReadsAsTheVariantOfItsTwoSides) {
  rom::Result<std::string> read = rom::IoError{"10A.bin", "open", 2};
  EXPECT_TRUE(std::holds_alternative<rom::IoError>(read));
  const rom::IoError* error = std::get_if<rom::IoError>(&read);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->path, "10A.bin");
  EXPECT_EQ(std::get_if<std::string>(&read), nullptr);
}

}  // namespace
