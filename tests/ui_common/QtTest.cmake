# dunmarrow_qt_test(NAME SOURCES... [LIBS lib...]): a window test on Qt's offscreen platform,
# with one application for the whole run (qt_test_main.cpp).
# Included by each folder of window tests: Qt's imported targets are seen only below the folder
# that finds them.
find_package(Qt6 REQUIRED COMPONENTS Test)

function(dunmarrow_qt_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS} ${PROJECT_SOURCE_DIR}/tests/ui_common/qt_test_main.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ui_common Qt6::Test test_support GTest::gtest
                        GTest::gmock dunmarrow_warnings)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "DUNMARROW_BIN=${CMAKE_BINARY_DIR}/bin"
                                  ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen")
endfunction()
