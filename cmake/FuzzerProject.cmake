# What the libFuzzer projects below tests/ share, included right after their
# project(). They are projects of their own because libFuzzer needs clang,
# while the main build uses g++; each compiles what it fuzzes from the source
# tree with clang's fuzzer, address and undefined-behaviour instrumentation.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The fuzzer needs clang++ (libFuzzer); got ${CMAKE_CXX_COMPILER_ID}")
endif()
get_filename_component(veyra_default_source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(VEYRA_SOURCE_DIR "${veyra_default_source_dir}" CACHE PATH "The Veyra source tree")

# The instrumentation on a fuzzer target, compiled and linked.
function(veyra_fuzzer_instrumentation target)
    set(instrumentation -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
    target_compile_options(${target} PRIVATE ${instrumentation} -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE ${instrumentation})
endfunction()
