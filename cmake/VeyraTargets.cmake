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

# A GoogleTest executable whose cases CTest runs one process each, so that the
# process-wide state of one case never leaks into another.
function(veyra_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    veyra_warnings(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock
                                          GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "VEYRA_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                                    ENVIRONMENT_MODIFICATION "VEYRA_PREFIX=set:${VEYRA_TEST_NO_PREFIX}")
endfunction()

# The prefix of a test that has not made its own: a folder below a plain file,
# which cannot exist, so that no test reads or writes the developer's own prefix
# and none leaves anything behind for the next.
set(VEYRA_TEST_NO_PREFIX "${PROJECT_BINARY_DIR}/tests-make-their-own-prefix/prefix")
file(WRITE "${PROJECT_BINARY_DIR}/tests-make-their-own-prefix"
     "A test that needs a platform prefix makes a temporary one of its own.\n")

# The platform prefix that cmake --install installs into, decided when the build
# is configured: VEYRA_PREFIX, else the platform's default place for it.
if(DEFINED ENV{VEYRA_PREFIX} AND NOT "$ENV{VEYRA_PREFIX}" STREQUAL "")
    set(veyra_default_prefix "$ENV{VEYRA_PREFIX}")
elseif(IS_ABSOLUTE "$ENV{XDG_DATA_HOME}")
    set(veyra_default_prefix "$ENV{XDG_DATA_HOME}/veyra/prefix")
else()
    set(veyra_default_prefix "$ENV{HOME}/.local/share/veyra/prefix")
endif()
set(VEYRA_PREFIX "${veyra_default_prefix}" CACHE PATH "Platform prefix that cmake --install fills")
# C:\Program Files\Tavrel\Veyra, where the module loads its plug-ins from.
set(VEYRA_INSTALL_FOLDER "${VEYRA_PREFIX}/drive_c/Program Files/Tavrel/Veyra")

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
    install(TARGETS ${name} LIBRARY DESTINATION "${VEYRA_INSTALL_FOLDER}")
endfunction()

include(GoogleTest)
