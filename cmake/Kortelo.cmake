# Ninja only reruns moc for the headers it saw last time; when the folder's file list changes,
# dropping moc's timestamp makes it scan the new headers too.
function(kortelo_rerun_moc_on_new_files target sources)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  set(old "")
  if(EXISTS ${list_file})
    file(READ ${list_file} old)
  endif()
  if(NOT old STREQUAL sources)
    file(WRITE ${list_file} "${sources}")
    file(REMOVE ${stamp})
  endif()
endfunction()

# kortelo_library(NAME <target> DEPS ...)
# One library per source folder, made of every .cpp and .h in that folder (new files are picked up
# on the next build). The include root is src/, so code includes "platform/win/inifile.h" and so on.
function(kortelo_library)
  cmake_parse_arguments(K "" "NAME" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${K_NAME}_empty.cpp)
    file(WRITE ${empty} "// This folder has no code yet.\n")
    set(sources ${empty})
  endif()
  add_library(${K_NAME} STATIC ${sources})
  kortelo_rerun_moc_on_new_files(${K_NAME} "${sources}")
  target_include_directories(${K_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${K_NAME} PUBLIC ${K_DEPS} PRIVATE ${K_PRIVATE_DEPS})
  target_compile_options(${K_NAME} PRIVATE -Wall -Wextra)
endfunction()

# kortelo_test(NAME <target> DEPS ...)
# A GoogleTest executable of every *_test.cpp in the folder (plus any other .cpp/.h there as helpers),
# run by ctest on Qt's offscreen platform.
function(kortelo_test)
  cmake_parse_arguments(K "" "NAME" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${K_NAME} ${sources})
  kortelo_rerun_moc_on_new_files(${K_NAME} "${sources}")
  target_link_libraries(${K_NAME} PRIVATE ${K_DEPS} kortelo_testmain kortelo_testsupport GTest::gtest GTest::gmock)
  target_include_directories(${K_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  # In a sanitizer build the leak check leaves out the one-time allocations of OpenCASCADE that
  # cmake/lsan.supp names. Matching them by name takes whole allocation stacks, which the fast
  # unwinder does not give through OpenCASCADE (built without frame pointers); ten frames do.
  set(sanitizer_environment)
  if(KORTELO_SANITIZE)
    set(sanitizer_environment PROPERTIES ENVIRONMENT
        "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:fast_unwind_on_malloc=0:malloc_context_size=10")
  endif()
  gtest_discover_tests(${K_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    ${sanitizer_environment})
endfunction()

# kortelo_test_step_model(<target>)
# The designer's STEP model the tests bring in (tests/platform/acad/stepmodel.*), written with
# OpenCASCADE's own writer.
function(kortelo_test_step_model target)
  find_package(OpenCASCADE REQUIRED)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/acad/stepmodel.cpp)
  target_include_directories(${target} SYSTEM PRIVATE ${OpenCASCADE_INCLUDE_DIR})
  target_link_libraries(${target} PRIVATE TKernel TKMath TKBRep TKPrim TKTopAlgo TKXDESTEP TKSTEP TKXSBase TKXCAF TKLCAF)
endfunction()
