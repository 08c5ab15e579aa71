# Fails when the GUI library's core archive holds a prebuilt back end, or when a program linked
# with it carries symbols of the back ends the package prebuilt (their Vulkan calls would bind to
# volk's function-pointer globals).
execute_process(COMMAND ${AR} t ${ARCHIVE} OUTPUT_VARIABLE members RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot list ${ARCHIVE}")
endif()
if(members MATCHES "imgui_impl_")
    message(FATAL_ERROR "the core archive holds a back end:\n${members}")
endif()
execute_process(COMMAND ${NM} -C ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot read the symbols of ${PROGRAM}")
endif()
string(REGEX MATCHALL "ImGui_Impl(OpenGL2|OpenGL3|Glfw|Glut|Allegro5)[A-Za-z_]*" prebuilt "${symbols}")
if(prebuilt)
    message(FATAL_ERROR "prebuilt back ends are linked: ${prebuilt}")
endif()
# The Vulkan back end in the program is the one built without prototypes: it keeps its own
# function pointers as local symbols, while volk's are global.
if(NOT symbols MATCHES "ImGui_ImplVulkan_LoadFunctions" OR NOT symbols MATCHES "[0-9a-f]+ b vkCmdDrawIndexed\n")
    message(FATAL_ERROR "the program's Vulkan back end does not load its own functions")
endif()
message(STATUS "only the core of the GUI library is linked")
