# Helpers shared by every folder's CMakeLists.

# Warnings as errors on our own code.
function(veyra_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# Lets a target include "<folder>/..." from the source folders named and from no
# other: its include folder, in the build tree, holds links to those folders
# alone, so that a header of any other folder is out of its reach and including
# one fails the build.
function(veyra_include_folders target scope)
    set(root "${PROJECT_BINARY_DIR}/include-folders/${target}")
    foreach(folder IN LISTS ARGN)
        get_filename_component(parent "${root}/${folder}" DIRECTORY)
        file(MAKE_DIRECTORY "${parent}")
        file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
    endforeach()
    target_include_directories(${target} ${scope} "${root}")
endfunction()

# The environment of every test. Each sanitizer ends a program it caught with
# an exit code of its own, so that the tool runner (tests/support/ToolRun.cpp)
# never takes a sanitizer's report for a tool's ordinary failure; AddressSanitizer
# and LeakSanitizer share one runtime and so one exit code.
set(VEYRA_TEST_ENVIRONMENT
    "VEYRA_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "ASAN_OPTIONS=exitcode=86"
    "LSAN_OPTIONS=exitcode=86"
    "UBSAN_OPTIONS=exitcode=87:print_stacktrace=1"
    "TSAN_OPTIONS=exitcode=88")
# No test may hang the run: one that has not ended by then fails.
set(VEYRA_TEST_TIMEOUT 120)

# A GoogleTest executable whose cases CTest runs one process each, so that the
# process-wide state of one case never leaks into another. TIMEOUT gives its
# cases longer than VEYRA_TEST_TIMEOUT seconds.
function(veyra_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBRARIES" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT ${VEYRA_TEST_TIMEOUT})
    endif()
    add_executable(${name} ${ARG_SOURCES})
    veyra_warnings(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock
                                          GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT_MODIFICATION "VEYRA_PREFIX=set:${VEYRA_TEST_NO_PREFIX}")
    # The discovered cases get the environment and the time limit once they are
    # known, in a script CTest reads after the list of cases: a list value such
    # as the environment does not pass through gtest_discover_tests whole.
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
    file(GENERATE OUTPUT "${script}" CONTENT
"if(${name}_TESTS)
    set_tests_properties(\${${name}_TESTS} PROPERTIES
        ENVIRONMENT [==[${VEYRA_TEST_ENVIRONMENT}]==] TIMEOUT ${ARG_TIMEOUT})
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# The prefix of a test that has not made its own: a folder below a plain file,
# which cannot exist, so that no test reads or writes the developer's own prefix
# and none leaves anything behind for the next.
set(VEYRA_TEST_NO_PREFIX "${PROJECT_BINARY_DIR}/tests-make-their-own-prefix/prefix")
file(WRITE "${PROJECT_BINARY_DIR}/tests-make-their-own-prefix"
     "A test that needs a platform prefix makes a temporary one of its own.\n")

# The platform prefix that cmake --install installs into: the one VEYRA_PREFIX
# names when the install runs, else the one of the configuration, which is
# VEYRA_PREFIX then, else the platform's default place for it.
if(DEFINED ENV{VEYRA_PREFIX} AND NOT "$ENV{VEYRA_PREFIX}" STREQUAL "")
    set(veyra_default_prefix "$ENV{VEYRA_PREFIX}")
elseif(IS_ABSOLUTE "$ENV{XDG_DATA_HOME}")
    set(veyra_default_prefix "$ENV{XDG_DATA_HOME}/veyra/prefix")
else()
    set(veyra_default_prefix "$ENV{HOME}/.local/share/veyra/prefix")
endif()
set(VEYRA_PREFIX "${veyra_default_prefix}" CACHE PATH "Platform prefix that cmake --install fills")
# C:\Program Files\Tavrel\Veyra below the prefix, where the module loads its plug-ins from.
set(VEYRA_INSTALL_SUBFOLDER "drive_c/Program Files/Tavrel/Veyra")

# Installs a library into the install folder of the prefix, which is worked out
# when cmake --install runs.
function(veyra_install_into_prefix target)
    install(CODE "
set(veyra_prefix [==[${VEYRA_PREFIX}]==])
if(NOT \"\$ENV{VEYRA_PREFIX}\" STREQUAL \"\")
    set(veyra_prefix \"\$ENV{VEYRA_PREFIX}\")
endif()
file(INSTALL DESTINATION \"\${veyra_prefix}/${VEYRA_INSTALL_SUBFOLDER}\"
     TYPE SHARED_LIBRARY FILES [==[$<TARGET_FILE:${target}>]==])
")
endfunction()

# A program of the host that people run: installed into CMAKE_INSTALL_PREFIX/bin
# with the platform library it needs in CMAKE_INSTALL_PREFIX/lib.
function(veyra_install_tool target)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
    install(TARGETS ${target} RUNTIME DESTINATION bin)
endfunction()

# A library of the system's own or one it loads: an ELF shared object named
# <name>.dll, exporting only what its sources mark for export, built into one
# folder (the build tree's image of the install folder) and installed into the
# install folder. What it may include comes with the libraries it links.
function(veyra_add_module name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_library(${name} SHARED ${ARG_SOURCES})
    veyra_warnings(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
    target_link_options(${name} PRIVATE LINKER:--no-undefined)
    set_target_properties(${name} PROPERTIES
        PREFIX "" SUFFIX ".dll"
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
        LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/modules")
    veyra_install_into_prefix(${name})
endfunction()

include(GoogleTest)
