# The Windows build of facet: the abstract records and builders, the Direct3D 12 back end and its
# tests (run under Wine). Included from render_interface/CMakeLists.txt.
add_library(facet STATIC
    src/render_format.cpp
    src/render_builders.cpp
    src/block_space.cpp
    src/d3d12/d3d12_rules.cpp
    src/d3d12/d3d12_layouts.cpp
    src/d3d12/d3d12_guids.cpp
    src/d3d12/d3d12_header_checks.cpp
    src/d3d12/d3d12_memory.cpp
    src/d3d12/d3d12_device.cpp
    src/d3d12/d3d12_descriptors.cpp
    src/d3d12/d3d12_resources.cpp
    src/d3d12/d3d12_pipelines.cpp
    src/d3d12/d3d12_commands.cpp
    src/d3d12/d3d12_presentation.cpp
)
target_include_directories(facet PUBLIC include PRIVATE src src/d3d12)
# The interface ids are defined in this one source, so it stays out of the unity source.
set_source_files_properties(src/d3d12/d3d12_guids.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
target_link_libraries(facet PUBLIC Threads::Threads PRIVATE d3d12 dxgi)

if(QUORIX_BUILD_TESTS)
    quorix_add_windows_test(facet_d3d12_tests
        SOURCES
            tests/d3d12/d3d12_fixture.cpp
            tests/d3d12/d3d12_device_tests.cpp
            tests/d3d12/d3d12_resource_tests.cpp
            tests/d3d12/d3d12_drawing_tests.cpp
            tests/d3d12/d3d12_swapchain_tests.cpp
        LIBS facet d3dcompiler_47 user32 gdi32
        TIMEOUT 180)
    if(TARGET facet_d3d12_tests)
        target_include_directories(facet_d3d12_tests PRIVATE src src/d3d12 tests/d3d12)
    endif()
endif()
