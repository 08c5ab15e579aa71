# imgui_core: Dear ImGui 1.86 from the distribution, only the core of its archive (IMGUI_CORE_ARCHIVE,
# members IMGUI_CORE_MEMBERS; headers in IMGUI_INCLUDE_DIR). Its prebuilt back ends call Vulkan
# through prototypes, which would bind to volk's function-pointer globals; the inspector builds
# the SDL and Vulkan back ends from the package's examples instead.
find_path(IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui REQUIRED)
find_library(IMGUI_ARCHIVE NAMES libimgui.a REQUIRED)
find_library(STB_LIBRARY NAMES libstb.a stb REQUIRED)
set(IMGUI_CORE_MEMBERS imgui.o imgui_draw.o imgui_tables.o imgui_widgets.o imgui_demo.o imgui_stdlib.o)
set(IMGUI_CORE_DIR ${CMAKE_CURRENT_BINARY_DIR}/imgui_core)
set(IMGUI_CORE_ARCHIVE ${IMGUI_CORE_DIR}/libimgui_core.a)
add_custom_command(
    OUTPUT ${IMGUI_CORE_ARCHIVE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${IMGUI_CORE_DIR}
    COMMAND ${CMAKE_COMMAND} -E chdir ${IMGUI_CORE_DIR} ${CMAKE_AR} x ${IMGUI_ARCHIVE} ${IMGUI_CORE_MEMBERS}
    COMMAND ${CMAKE_COMMAND} -E remove -f ${IMGUI_CORE_ARCHIVE}
    COMMAND ${CMAKE_COMMAND} -E chdir ${IMGUI_CORE_DIR} ${CMAKE_AR} qc ${IMGUI_CORE_ARCHIVE} ${IMGUI_CORE_MEMBERS}
    COMMAND ${CMAKE_RANLIB} ${IMGUI_CORE_ARCHIVE}
    DEPENDS ${IMGUI_ARCHIVE}
    COMMENT "Taking the core of Dear ImGui's archive"
    VERBATIM)
add_custom_target(imgui_core_archive DEPENDS ${IMGUI_CORE_ARCHIVE})
add_library(imgui_core STATIC IMPORTED GLOBAL)
set_target_properties(imgui_core PROPERTIES
    IMPORTED_LOCATION ${IMGUI_CORE_ARCHIVE}
    INTERFACE_INCLUDE_DIRECTORIES ${IMGUI_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES ${STB_LIBRARY})
add_dependencies(imgui_core imgui_core_archive)
