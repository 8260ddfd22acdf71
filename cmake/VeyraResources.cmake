# Resources of a module or program: veyra_add_resources(<target> <list>
# [INCLUDE_FOLDERS <folder>...]) compiles the resource list with veyra-rc into
# a source of the target, which keeps them in a note of its ELF file.
function(veyra_add_resources target list)
    cmake_parse_arguments(ARG "" "" "INCLUDE_FOLDERS" ${ARGN})
    get_filename_component(list "${list}" ABSOLUTE)
    get_filename_component(name "${list}" NAME_WE)
    set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}.${name}.resources.cpp")
    set(include_options "")
    foreach(folder IN LISTS ARG_INCLUDE_FOLDERS)
        list(APPEND include_options -I "${folder}")
    endforeach()
    add_custom_command(
        OUTPUT "${source}"
        COMMAND veyra-rc ${include_options} -o "${source}" -d "${source}.d" "${list}"
        DEPENDS veyra-rc "${list}"
        DEPFILE "${source}.d"
        COMMENT "Compiling the resources of ${target}"
        VERBATIM)
    target_sources(${target} PRIVATE "${source}")
endfunction()
