# The deployment's allow-list of the control server: the package family names
# of the maker's companion applications, fixed when the build is configured.
# Each is a package name, "_" and a 13-character publisher id; the package name
# is a publisher prefix and an application name joined by a dot, or an
# application GUID. The first is the control client, veyra-ctl.
set(VEYRA_CONTROL_ALLOW_LIST
    "Tavrel.VeyraControl_n1e5az4kkwpja"
    "Tavrel.VeyraStudio_n1e5az4kkwpja"
    "LumoraSystems.MeetingRoom_dycw1tgmezt5y"
    "8F2D61B4-0C7A-4E95-A3D8-51B6E07C94F2_19vjjynb4sah6"
    "3C9E7A15-64B2-4F08-9D31-E5A7C2B80F4D_n1e5az4kkwpja"
    CACHE STRING "Package family names admitted to the control server")

set(veyra_dotted_name "^[A-Za-z0-9][A-Za-z0-9-]*(\\.[A-Za-z0-9][A-Za-z0-9-]*)+_")
set(veyra_allow_list_entries "")
foreach(entry IN LISTS VEYRA_CONTROL_ALLOW_LIST)
    string(REGEX MATCH "_([a-z0-9]*)$" publisher "${entry}")
    string(LENGTH "${CMAKE_MATCH_1}" publisher_length)
    string(REGEX MATCH "^([0-9A-Fa-f]+)-([0-9A-Fa-f]+)-([0-9A-Fa-f]+)-([0-9A-Fa-f]+)-([0-9A-Fa-f]+)_"
           guid "${entry}")
    set(guid_shaped FALSE)
    if(guid)
        string(LENGTH "${CMAKE_MATCH_1}${CMAKE_MATCH_2}${CMAKE_MATCH_3}${CMAKE_MATCH_4}" head)
        string(LENGTH "${CMAKE_MATCH_5}" tail)
        string(LENGTH "${CMAKE_MATCH_1}" first)
        if(first EQUAL 8 AND head EQUAL 20 AND tail EQUAL 12)
            set(guid_shaped TRUE)
        endif()
    endif()
    if(NOT publisher_length EQUAL 13 OR NOT (entry MATCHES "${veyra_dotted_name}" OR guid_shaped))
        message(FATAL_ERROR "VEYRA_CONTROL_ALLOW_LIST: \"${entry}\" is no package family name "
                            "(a dotted name or an application GUID, \"_\" and a 13-character "
                            "publisher id of lower-case letters and digits)")
    endif()
    string(APPEND veyra_allow_list_entries "    u\"${entry}\",\n")
endforeach()
list(LENGTH VEYRA_CONTROL_ALLOW_LIST veyra_allow_list_length)
if(veyra_allow_list_length EQUAL 0)
    message(FATAL_ERROR "VEYRA_CONTROL_ALLOW_LIST is empty: the control server would admit nobody")
endif()

file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/generated/transform/ControlAllowList.h" CONTENT
"#pragma once
// Made by the build from VEYRA_CONTROL_ALLOW_LIST (cmake/ControlAllowList.cmake):
// the package family names the control server admits.

inline constexpr const char16_t* kControlAllowList[] = {
${veyra_allow_list_entries}};
")
