# tavio_add_test(NAME [QT] [SANITIZED] SOURCES... LIBS...): one GoogleTest executable registered
# with ctest. QT suites get an entry point that runs a Qt application (event loop, offscreen
# platform). SANITIZED suites are also built in the AddressSanitizer/UndefinedBehaviorSanitizer
# tree (TAVIO_SANITIZE) and run from there as NAME_asan when TAVIO_SANITIZED_BUILD_DIR names it.
function(tavio_add_test name)
  cmake_parse_arguments(T "QT;SANITIZED" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_QT)
    target_link_libraries(${name} PRIVATE ${T_LIBS} tavio_test_support)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  if(TAVIO_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # A fixture in a test file's anonymous namespace is fine; included into the batch file, g++
    # takes it for one in a header.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
  if(T_SANITIZED)
    tavio_sanitized_test(${name} ${name})
  endif()
endfunction()

# tavio_sanitized_test(TARGET TEST [COMMAND...]): TARGET is built in the sanitizer tree; there the
# test TEST runs it (or COMMAND, with the target's path as its last argument), through
# run_sanitized.sh (which repeats a run only when LeakSanitizer's own tracer crashed at exit).
function(tavio_sanitized_test target test)
  set_property(GLOBAL APPEND PROPERTY TAVIO_SANITIZED_TARGETS ${target})
  if(TAVIO_SANITIZED_BUILD_DIR AND NOT TAVIO_SANITIZE)
    add_test(NAME ${test}_asan COMMAND ${PROJECT_SOURCE_DIR}/tests/sanitizers/run_sanitized.sh ${ARGN}
                                       ${TAVIO_SANITIZED_BUILD_DIR}/tests/${target})
    set_tests_properties(${test}_asan PROPERTIES TIMEOUT 900 ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=${TAVIO_ASAN_OPTIONS};UBSAN_OPTIONS=${TAVIO_UBSAN_OPTIONS};LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/lsan.supp")
  endif()
endfunction()

# tavio_qmllint_test(TARGET): qmllint over the QML files of the QML module TARGET, with the
# build's modules (their generated type descriptions) on the import path, as ctest entry
# TARGET_qmllint. Any warning fails it, but for two checks Debian 12's qmllint (Qt 6.4) cannot
# make: it takes every id used inside a delegate or Component but declared outside it for an
# unknown name (Qt 6.5 checks those under "pragma ComponentBehavior: Bound"), so unqualified names
# are not checked; and Qt5Compat.GraphicalEffects is packaged without the type description of its
# private module, so import problems are reported without failing (a type that does not resolve
# still fails the test).
function(tavio_qmllint_test target)
  set(resources "$<TARGET_PROPERTY:${target},_qt_generated_qrc_files>")
  add_test(NAME ${target}_qmllint
    COMMAND Qt6::qmllint --unqualified disable --import info -I ${PROJECT_BINARY_DIR}/qml
            "$<$<BOOL:${resources}>:--resource;$<JOIN:${resources},;--resource;>>"
            "$<TARGET_PROPERTY:${target},QT_QML_LINT_FILES>"
    COMMAND_EXPAND_LISTS
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(${target}_qmllint PROPERTIES TIMEOUT 120)
endfunction()
