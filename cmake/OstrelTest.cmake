# ostrel_add_test(NAME [SAMPLES] SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One QtTest executable per unit, run offscreen from its own source folder.
# SAMPLES: the test reads the sample templates (tests/common/SamplesDir.h).
function(ostrel_add_test name)
  cmake_parse_arguments(T "SAMPLES" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
  target_compile_definitions(${name} PRIVATE
    OSTREL_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}"
    OSTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    OSTREL_APP_DIR="${OSTREL_APP_DIR}")
  if(T_SAMPLES)
    cmake_path(ABSOLUTE_PATH OSTREL_SAMPLES_DIR NORMALIZE OUTPUT_VARIABLE samples)
    target_compile_definitions(${name} PRIVATE OSTREL_SAMPLES_DIR="${samples}")
  endif()
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # The sanitizers' debug build runs the bounds tests' pathological templates several times
  # slower; a hang is still caught.
  set(timeout 300)
  if(OSTREL_ASAN)
    set(timeout 900)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_FONT_DPI=96;LC_ALL=C.UTF-8"
    TIMEOUT ${timeout})
endfunction()
