# kortelo_library(NAME <target> SOURCES ... PUBLIC_DEPS ... PRIVATE_DEPS ...)
# One library per source folder; its folder's parent (src/) is the include root,
# so code includes "platform/win/inifile.h", "settings/settings.h" and so on.
function(kortelo_library)
  cmake_parse_arguments(K "" "NAME" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${K_NAME} STATIC ${K_SOURCES})
  target_include_directories(${K_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${K_NAME} PUBLIC ${K_PUBLIC_DEPS} PRIVATE ${K_PRIVATE_DEPS})
  target_compile_options(${K_NAME} PRIVATE -Wall -Wextra)
endfunction()

# kortelo_test(NAME <target> SOURCES ... DEPS ...)
# A GoogleTest executable run by ctest on Qt's offscreen platform.
function(kortelo_test)
  cmake_parse_arguments(K "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${K_NAME} ${K_SOURCES})
  target_link_libraries(${K_NAME} PRIVATE ${K_DEPS} kortelo_testmain GTest::gtest GTest::gmock)
  target_include_directories(${K_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  gtest_discover_tests(${K_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORTELO_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;KORTELO_BUILD_DIR=${PROJECT_BINARY_DIR}")
endfunction()
