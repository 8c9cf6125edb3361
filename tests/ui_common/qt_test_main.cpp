// The main of every in-process window test: one application for the whole run, created the way
// the programs create theirs. CTest runs these tests on the offscreen platform.
#include <gtest/gtest.h>

#include "ui_common/application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // CTest lists the tests before it sets their environment: listing needs no display.
  if (GTEST_FLAG_GET(list_tests))
    return RUN_ALL_TESTS();
  auto app = ui::open_application(argc, argv);
  return RUN_ALL_TESTS();
}
