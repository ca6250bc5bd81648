# quellane_add_test(NAME <exe> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>] [DISPLAY] [TSAN]
#                   [PLAIN] [SCREEN <width>x<height>])
# One GoogleTest program; its cases are discovered when CTest runs. DISPLAY labels it "display" and gives each
# of its tests an Xvfb server of its own (cmake/RunTest.sh), so window tests never share a screen and run side
# by side at any -j. TSAN also builds it in the ThreadSanitizer configuration (label "tsan"); in that
# configuration nothing else is built. PLAIN marks a test of the C library's own allocator, which both
# sanitizers replace: it is built only without a sanitizer (label "plain", target plain_tests). SCREEN gives a
# window test's X server that screen size (1600x1000 otherwise).
find_package(GTest REQUIRED)
include(GoogleTest)

set(QUELLANE_TEST_DATA_DIR ${PROJECT_SOURCE_DIR}/tests/data)

# What a test would otherwise read from the machine is pinned here, so the suite behaves alike on any Debian
# machine: the fonts (only those scripts/setup installs, see tests/support/fonts.conf.in), GTK's theme,
# settings and input method, the system data folders and the language. cmake/RunTest.sh adds what differs per
# run: a private home with its XDG folders, and no variables of the desktop's session.
set(QUELLANE_TEST_MACHINE_DIR ${CMAKE_BINARY_DIR}/test-machine)
set(QUELLANE_TEST_FONT_CACHE ${QUELLANE_TEST_MACHINE_DIR}/fontconfig-cache)
configure_file(${PROJECT_SOURCE_DIR}/tests/support/fonts.conf.in ${QUELLANE_TEST_MACHINE_DIR}/fonts.conf @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/tests/support/gtk-settings.ini
               ${QUELLANE_TEST_MACHINE_DIR}/xdg/gtk-3.0/settings.ini COPYONLY)

set(QUELLANE_TEST_ENV
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp"
    "LIBGL_ALWAYS_SOFTWARE=1"
    "GSETTINGS_BACKEND=memory"
    "NO_AT_BRIDGE=1"
    "FONTCONFIG_FILE=${QUELLANE_TEST_MACHINE_DIR}/fonts.conf"
    "GTK_THEME=Adwaita"
    "GDK_BACKEND=x11"
    "GTK_IM_MODULE=gtk-im-context-simple"
    "XDG_CONFIG_DIRS=${QUELLANE_TEST_MACHINE_DIR}/xdg"
    "XDG_DATA_DIRS=/usr/share"
    "LANG=C.UTF-8")

if(QUELLANE_SANITIZE STREQUAL "thread")
  add_custom_target(tsan_tests)
elseif(QUELLANE_SANITIZE STREQUAL "")
  add_custom_target(plain_tests)
endif()

function(quellane_add_test)
  cmake_parse_arguments(QT "DISPLAY;TSAN;PLAIN" "NAME;TIMEOUT;SCREEN" "SOURCES;LIBS;LABELS" ${ARGN})
  # The time limit stops a hung test; a test that runs much work (many child processes) may raise it.
  if(NOT QT_TIMEOUT)
    set(QT_TIMEOUT 300)
  endif()
  if(QUELLANE_SANITIZE STREQUAL "thread" AND NOT QT_TSAN)
    return()
  endif()
  if(QT_PLAIN AND NOT QUELLANE_SANITIZE STREQUAL "")
    return()
  endif()
  add_executable(${QT_NAME} ${QT_SOURCES})
  add_dependencies(${QT_NAME} resources)  # shaders and images the tests load at run time
  target_link_libraries(${QT_NAME} PRIVATE ${QT_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${QT_NAME} PRIVATE QUELLANE_TEST_DATA_DIR="${QUELLANE_TEST_DATA_DIR}"
                             QUELLANE_RESOURCES_BUILD_DIR="${QUELLANE_RESOURCES_BUILD_DIR}")
  set(_labels ${QT_LABELS})
  set(_env ${QUELLANE_TEST_ENV})
  if(QT_DISPLAY)
    list(APPEND _labels display)
    # Focus, the pointer, the clipboard and window placement belong to an X screen: each window test has one.
    list(APPEND _env "QUELLANE_TEST_X_SERVER=own")
    if(QT_SCREEN)
      list(APPEND _env "QUELLANE_TEST_SCREEN=${QT_SCREEN}")
    endif()
  endif()
  if(QUELLANE_SANITIZE STREQUAL "thread")
    list(APPEND _labels tsan)
    add_dependencies(tsan_tests ${QT_NAME})
  endif()
  if(QT_PLAIN)
    list(APPEND _labels plain)
    add_dependencies(plain_tests ${QT_NAME})
  endif()
  if(NOT _labels)
    set(_labels unit)
  endif()
  # gtest_discover_tests flattens a list-valued ENVIRONMENT into separate properties (only the first variable
  # would arrive); running each test through env(1) hands every variable over.
  set_target_properties(${QT_NAME} PROPERTIES
                        CROSSCOMPILING_EMULATOR "env;${_env};${PROJECT_SOURCE_DIR}/cmake/RunTest.sh")
  gtest_discover_tests(${QT_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${_labels}" TIMEOUT ${QT_TIMEOUT})
endfunction()
