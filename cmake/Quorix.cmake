# QUORIX_SANITIZER: "thread" or "address" builds the whole tree with that sanitizer.
# "thread" defines only the tests that name it in SANITIZE. "address" adds UBSan
# (-fno-sanitize-recover, so a UBSan report fails its test) and defines every test. The target
# quorix_sanitizer_tests builds the tests of a sanitizer build (scripts/test runs them in
# build-thread/ and build-address/).
set(QUORIX_SANITIZER "" CACHE STRING "Sanitizer of this build: empty, thread or address")
if(QUORIX_SANITIZER STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    add_custom_target(quorix_sanitizer_tests)
elseif(QUORIX_SANITIZER)
    add_compile_options(-fsanitize=${QUORIX_SANITIZER} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${QUORIX_SANITIZER})
    if(QUORIX_SANITIZER STREQUAL "thread")
        # The standard library's fences are not seen by the sanitizer; the warning says only that.
        add_compile_options(-Wno-tsan)
        # The thread build only runs tests: -O1 compiles in far less time than the build type's
        # -O2, keeps the races the sanitizer sees, and with -g1's line tables its reports still
        # name file and line.
        add_compile_options(-O1)
    endif()
    add_custom_target(quorix_sanitizer_tests)
endif()

# quorix_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One test executable, run by CTest as one test. Tests run headless: SDL gets its dummy
# audio and video drivers unless a test sets others.
#   [SANITIZE thread]: the test also runs in the thread sanitizer build. The address build runs
#   every test (see QUORIX_SANITIZER above), so no test names it. In a sanitizer build a test
#   carries the CTest label "sanitize".
#   [TIMEOUT <seconds>]: how long CTest lets it run before failing it by name (default 600,
#   several times the slowest run on a 2-core machine; three times that in a sanitizer build).
#   [COMPILE_OPTIONS <options...>]: further compile options of the test's sources (a sanitizer
#   of its own, say); the test then precompiles GoogleTest's header with them itself.
function(quorix_add_test name)
    if(NOT QUORIX_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENV;SANITIZE;COMPILE_OPTIONS" ${ARGN})
    foreach(sanitizer IN LISTS T_SANITIZE)
        if(NOT sanitizer STREQUAL "thread")
            message(FATAL_ERROR "quorix_add_test(${name}): SANITIZE ${sanitizer}: only thread can be named "
                "(the address build runs every test)")
        endif()
    endforeach()
    if(QUORIX_SANITIZER AND NOT QUORIX_SANITIZER STREQUAL "address"
            AND NOT QUORIX_SANITIZER IN_LIST T_SANITIZE)
        return()
    endif()
    add_executable(${name} ${T_SOURCES})
    _quorix_test_compile_options(${name})
    target_link_libraries(${name} PRIVATE ${T_LIBS} quorix_testing GTest::gmock GTest::gtest_main)
    # Every test source parses GoogleTest's header, about a second each: the test programs share
    # one precompiled copy of it, built with their flags (gcc checks that they match and warns,
    # through -Winvalid-pch, when it cannot use the copy).
    if(T_COMPILE_OPTIONS)
        target_compile_options(${name} PRIVATE ${T_COMPILE_OPTIONS})
        target_precompile_headers(${name} PRIVATE ${QUORIX_TEST_PCH_HEADERS})
    else()
        _quorix_test_pch_target()
        target_precompile_headers(${name} REUSE_FROM quorix_test_pch)
    endif()
    set_target_properties(${name} PROPERTIES QUORIX_UNITY ON) # batched at the end of configuring
    add_test(NAME ${name} COMMAND ${name})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 600)
    endif()
    if(QUORIX_SANITIZER)
        math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=dummy;${T_ENV}")
    if(QUORIX_SANITIZER)
        set_tests_properties(${name} PROPERTIES LABELS sanitize)
        add_dependencies(quorix_sanitizer_tests ${name})
    endif()
endfunction()

# The compile options of test program <target> beyond the build's own.
function(_quorix_test_compile_options target)
    if(NOT QUORIX_SANITIZER AND NOT MSVC)
        # Test sources are most of the build's compile time, and most of that goes to debug
        # information and optimisation of assertion code: compile them at -O1 without debug
        # information. The libraries under test keep the build type's flags; crash reports name
        # functions from the symbol table, which this keeps.
        target_compile_options(${target} PRIVATE -O1 -g0)
    endif()
endfunction()

# The target quorix_test_pch, made on first use: the precompiled headers that the test programs
# reuse. It is compiled as their sources are (position-independent executable code, the test
# programs' options and GoogleTest's definitions); gcc refuses a precompiled header made with
# other -fpic/-fpie settings.
function(_quorix_test_pch_target)
    if(TARGET quorix_test_pch)
        return()
    endif()
    set(source ${CMAKE_BINARY_DIR}/quorix_test_pch/quorix_test_pch.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Holds the test programs' precompiled headers.\n")
    add_library(quorix_test_pch OBJECT ${source})
    set_target_properties(quorix_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    if(CMAKE_POSITION_INDEPENDENT_CODE)
        target_compile_options(quorix_test_pch PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
    endif()
    _quorix_test_compile_options(quorix_test_pch)
    target_link_libraries(quorix_test_pch PRIVATE GTest::gtest)
    target_precompile_headers(quorix_test_pch PRIVATE ${QUORIX_TEST_PCH_HEADERS})
endfunction()

# The standard headers that the libraries' sources read most: about a second of every source's
# compile goes to parsing them. Each build tree precompiles them once (quorix_library_pch).
set(QUORIX_LIBRARY_PCH_HEADERS <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstdint>
    <cstdio> <cstdlib> <cstring> <deque> <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional>
    <set> <sstream> <string> <string_view> <thread> <unordered_map> <unordered_set> <utility> <variant> <vector>)

# The headers precompiled for the test programs: GoogleTest's, which every test source includes,
# and the standard headers above, which most unity batches of test sources read besides (a cold
# build of the test sources took 9 % less time with them than with GoogleTest's alone).
set(QUORIX_TEST_PCH_HEADERS <gtest/gtest.h> ${QUORIX_LIBRARY_PCH_HEADERS})

# quorix_library_pch()
# Gives every C++ library of the tree that has no precompiled header of its own the standard
# headers above, precompiled once in the target quorix_library_pch with the tree's options (a
# position-independent library's). gcc uses a precompiled header only where the options match,
# so a library whose own options differ (a sanitizer of its own, another optimisation level)
# precompiles its own copy when it has several sources, and goes without otherwise. Target
# property QUORIX_LIBRARY_PCH: OWN (its usage requirements bring options of their own, such as
# -pthread from a package's flags) or OFF. At the end of configuring, after the unity batches.
function(quorix_library_pch)
    set(source ${CMAKE_BINARY_DIR}/quorix_library_pch/quorix_library_pch.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Holds the libraries' precompiled standard headers.\n")
    add_library(quorix_library_pch OBJECT ${source})
    target_precompile_headers(quorix_library_pch PRIVATE ${QUORIX_LIBRARY_PCH_HEADERS})
    get_property(tree_options DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY COMPILE_OPTIONS)
    _quorix_tree_targets(targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(STATIC|OBJECT)_LIBRARY$" OR target STREQUAL "quorix_library_pch")
            continue()
        endif()
        get_target_property(mode ${target} QUORIX_LIBRARY_PCH)
        get_target_property(own ${target} PRECOMPILE_HEADERS)
        get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
        if(mode STREQUAL "OFF" OR own OR reused)
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        # The headers are C++'s: a C source goes without.
        set(c_sources ${sources})
        list(FILTER c_sources INCLUDE REGEX "\\.c$")
        if(c_sources)
            get_target_property(source_dir ${target} SOURCE_DIR)
            list(TRANSFORM c_sources PREPEND ${source_dir}/ REGEX "^[^/]")
            set_source_files_properties(${c_sources} TARGET_DIRECTORY ${target} PROPERTIES
                SKIP_PRECOMPILE_HEADERS ON)
        endif()
        list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
        list(LENGTH sources count)
        if(count EQUAL 0)
            continue()
        endif()
        # Options beyond the tree's own and warnings make the tree's copy unusable.
        get_target_property(options ${target} COMPILE_OPTIONS)
        if(NOT options)
            set(options "")
        endif()
        list(REMOVE_ITEM options ${tree_options})
        list(FILTER options EXCLUDE REGEX "^-W|^-w$")
        if(NOT mode STREQUAL "OWN" AND options STREQUAL "")
            target_precompile_headers(${target} REUSE_FROM quorix_library_pch)
        elseif(count GREATER_EQUAL 3)
            target_precompile_headers(${target} PRIVATE ${QUORIX_LIBRARY_PCH_HEADERS})
        endif()
    endforeach()
endfunction()

# quorix_register_fuzz_target(<target> <corpus-dir>)
# Lists a fuzz program for scripts/fuzz, which builds it with Clang's libFuzzer in build-fuzz/ and
# runs it on <corpus-dir>, the corpus kept in the source tree (one file per crash input found).
function(quorix_register_fuzz_target target corpus_dir)
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets/${target} "${corpus_dir}\n")
endfunction()

# quorix_add_clang_fuzzer(<target> SOURCE_DIR <dir> [CMAKE_ARGS <args...>] [DEPENDS <targets...>])
# libFuzzer needs Clang while the project builds with g++: when Clang is installed, builds the
# project in SOURCE_DIR with it as the external target <target>, and sets <target>_FOUND and
# <target>_BINARY_DIR in the caller. Without Clang, <target>_FOUND is FALSE.
function(quorix_add_clang_fuzzer target)
    cmake_parse_arguments(F "" "SOURCE_DIR" "CMAKE_ARGS;DEPENDS" ${ARGN})
    set(${target}_FOUND FALSE PARENT_SCOPE)
    if(QUORIX_SANITIZER STREQUAL "thread")
        return()
    endif()
    find_program(QUORIX_FUZZ_CLANGXX NAMES clang++ clang++-14)
    if(NOT QUORIX_FUZZ_CLANGXX)
        message(STATUS "${target}: clang++ not found, the libFuzzer program is not built")
        return()
    endif()
    include(ExternalProject)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
    set(depends "")
    if(F_DEPENDS)
        set(depends DEPENDS ${F_DEPENDS})
    endif()
    # The launchers may be lists (a program and its settings): passed through with "|" between
    # their items, which ExternalProject turns back into a list.
    string(REPLACE ";" "|" cxx_launcher "${CMAKE_CXX_COMPILER_LAUNCHER}")
    string(REPLACE ";" "|" c_launcher "${CMAKE_C_COMPILER_LAUNCHER}")
    ExternalProject_Add(${target}
        SOURCE_DIR ${F_SOURCE_DIR}
        BINARY_DIR ${dir}
        LIST_SEPARATOR |
        CMAKE_ARGS -DCMAKE_CXX_COMPILER=${QUORIX_FUZZ_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
            -DCMAKE_CXX_COMPILER_LAUNCHER=${cxx_launcher} -DCMAKE_C_COMPILER_LAUNCHER=${c_launcher}
            ${F_CMAKE_ARGS}
        BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> -j 2
        BUILD_ALWAYS ON
        INSTALL_COMMAND ""
        ${depends})
    set(${target}_FOUND TRUE PARENT_SCOPE)
    set(${target}_BINARY_DIR ${dir} PARENT_SCOPE)
endfunction()

# quorix_glsl_shader(<list-var> <source-dir> <output-dir> <name> <source> <stage> <entry> [defines...])
# Compiles <source-dir>/<source> to SPIR-V 1.0 with glslang, validates it with spirv-val and
# embeds it as a word array `<name>_spirv` in <output-dir>/<name>.h, which is appended to
# <list-var>. Every *.glsl file of <source-dir> counts as an include of the module; a caller
# may list further include folders in QUORIX_GLSL_INCLUDE_DIRS.
function(quorix_glsl_shader list_var source_dir output_dir name source stage entry)
    find_program(QUORIX_GLSLANG_VALIDATOR glslangValidator REQUIRED)
    find_program(QUORIX_SPIRV_VAL spirv-val REQUIRED)
    set(defines)
    foreach(define ${ARGN})
        list(APPEND defines -D${define})
    endforeach()
    file(GLOB includes ${source_dir}/*.glsl)
    set(include_flags -I${source_dir})
    foreach(dir ${QUORIX_GLSL_INCLUDE_DIRS})
        file(GLOB more ${dir}/*.glsl)
        list(APPEND includes ${more})
        list(APPEND include_flags -I${dir})
    endforeach()
    set(spv ${output_dir}/${name}.spv)
    set(header ${output_dir}/${name}.h)
    set(input ${source_dir}/${source})
    set(flags -V --target-env vulkan1.0 -S ${stage} -e ${entry} --source-entrypoint main
              ${include_flags} ${defines})
    add_custom_command(
        OUTPUT ${header}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
        COMMAND ${QUORIX_GLSLANG_VALIDATOR} -s ${flags} -o ${spv} ${input}
        COMMAND ${QUORIX_SPIRV_VAL} --target-env vulkan1.0 ${spv}
        COMMAND ${QUORIX_GLSLANG_VALIDATOR} -s ${flags} --vn ${name}_spirv -o ${header} ${input}
        DEPENDS ${input} ${includes}
        COMMENT "Compiling shader ${name}"
        VERBATIM)
    set(${list_var} ${${list_var}} ${header} PARENT_SCOPE)
endfunction()

# quorix_unity_build(<targets...>)
# Compiles the sources of each target in checked unity batches of up to 16 (see
# quorix_unity_batches). The sources of these targets share heavy headers (the JSON library above
# all), whose parsing and template code otherwise cost each source again: a batch pays for them once.
function(quorix_unity_build)
    foreach(target IN LISTS ARGN)
        if(TARGET ${target})
            set_target_properties(${target} PROPERTIES QUORIX_UNITY_SIZE 16)
        endif()
    endforeach()
endfunction()

# quorix_unity_batches(<target> <size> [PUBLIC <regex>])
# Compiles the target's C++ sources in batches of up to <size>, each batch one translation unit
# that includes its sources in turn. Most of a test source's compile time goes to the templates
# and inline code of the headers it shares with the others, which a batch instantiates once.
# cmake/unity_groups.py chooses the batches so that no source can see anything of another that
# changes what it means (a file-local helper of the same name, a using-directive it lacks): only
# such sources share one. A source with compile properties of its own stays alone. The groups are
# chosen at configure time and checked before every build of the target; when an edit makes two
# sources of a batch clash, the check regroups, fails the build with the reason, and the next
# build configures again with the new batches. PUBLIC names a pattern of names that one header
# every source includes declares once with one signature, so a batch adds nothing to what they
# resolve to (the translated functions).
# The build's scripts run on the distribution's Python (the one install-deps sets up), which starts
# in milliseconds where a version manager's shim in PATH takes over a second a call.
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QUORIX_UNITY_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/unity_groups.py)
function(quorix_unity_batches target size)
    cmake_parse_arguments(U "" "PUBLIC" "" ${ARGN})
    if(TARGET ${target}_unity_check) # batched already
        return()
    endif()
    set(public)
    if(U_PUBLIC)
        set(public --public ${U_PUBLIC})
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(batchable)
    foreach(source IN LISTS sources)
        if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
        if(NOT EXISTS ${path})
            continue()
        endif()
        set(own FALSE)
        foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES
                OBJECT_DEPENDS SKIP_UNITY_BUILD_INCLUSION GENERATED HEADER_FILE_ONLY)
            get_source_file_property(value ${path} TARGET_DIRECTORY ${target} ${property})
            if(value)
                set(own TRUE)
            endif()
        endforeach()
        if(NOT own)
            list(APPEND batchable ${path})
        endif()
    endforeach()
    list(LENGTH batchable count)
    if(count LESS 2)
        return()
    endif()
    set(out ${CMAKE_BINARY_DIR}/unity/${target})
    set(groups ${out}/groups.txt)
    execute_process(
        COMMAND ${Python3_EXECUTABLE} ${QUORIX_UNITY_SCRIPT} --target ${target} --size ${size}
            --groups ${groups} --batch-dir ${out} ${public} ${batchable}
        RESULT_VARIABLE status)
    if(status)
        message(FATAL_ERROR "unity batches of ${target}: cmake/unity_groups.py failed")
    endif()
    # Each member names its batch; a batch takes the place of its first member among the sources,
    # so the objects (and the tests they register) keep the sources' order as far as they can.
    file(STRINGS ${groups} lines)
    set(members)
    set(n 0)
    foreach(line IN LISTS lines)
        string(REPLACE "|" ";" files "${line}")
        foreach(file IN LISTS files)
            list(APPEND members ${file})
            string(MD5 key "${file}")
            set(batch_of_${key} ${out}/${target}_unity_${n}.cpp)
        endforeach()
        math(EXPR n "${n} + 1")
    endforeach()
    set(kept)
    foreach(source IN LISTS sources)
        set(path ${source})
        if(NOT source MATCHES "\\$<")
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
        endif()
        if(NOT path IN_LIST members)
            list(APPEND kept ${source})
        else()
            string(MD5 key "${path}")
            if(NOT "${batch_of_${key}}" IN_LIST kept)
                list(APPEND kept ${batch_of_${key}})
            endif()
        endif()
    endforeach()
    set_property(TARGET ${target} PROPERTY SOURCES ${kept})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${groups})
    add_custom_command(OUTPUT ${out}/checked.stamp
        COMMAND ${Python3_EXECUTABLE} ${QUORIX_UNITY_SCRIPT} --target ${target} --size ${size}
            --groups ${groups} --check --stamp ${out}/checked.stamp ${public} ${batchable}
        DEPENDS ${batchable} ${QUORIX_UNITY_SCRIPT}
        COMMENT "Checking the unity batches of ${target}"
        VERBATIM)
    add_custom_target(${target}_unity_check DEPENDS ${out}/checked.stamp)
    add_dependencies(${target} ${target}_unity_check)
endfunction()

# _quorix_tree_targets(<var>): every target defined in the tree's folders, the top folder first.
function(_quorix_tree_targets var)
    set(all "")
    set(dirs ${CMAKE_SOURCE_DIR})
    while(dirs)
        list(POP_FRONT dirs dir)
        get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
        list(APPEND dirs ${subdirs})
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        list(APPEND all ${targets})
    endwhile()
    set(${var} ${all} PARENT_SCOPE)
endfunction()

# quorix_unity_batch_libraries(<size>)
# Batches the sources of every library and test program of the tree (see quorix_unity_batches),
# once every source property is set: at the end of configuring. Target properties steer it:
# QUORIX_UNITY OFF keeps a library's sources apart (a library whose single sources a fuzz program
# links in sanitized copies beside it, as a batch object pulled in for another symbol would define
# those sources' functions a second time), QUORIX_UNITY_SIZE sets another batch size and
# QUORIX_UNITY_PUBLIC the pattern of names declared once for every source.
function(quorix_unity_batch_libraries size)
    _quorix_tree_targets(targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(unity ${target} QUORIX_UNITY)
        if((type MATCHES "^(STATIC|SHARED|OBJECT)_LIBRARY$" AND NOT unity STREQUAL "OFF")
                OR (type STREQUAL "EXECUTABLE" AND unity STREQUAL "ON"))
            get_target_property(batch ${target} QUORIX_UNITY_SIZE)
            if(NOT batch)
                set(batch ${size})
            endif()
            get_target_property(public ${target} QUORIX_UNITY_PUBLIC)
            if(public)
                quorix_unity_batches(${target} ${batch} PUBLIC ${public})
            else()
                quorix_unity_batches(${target} ${batch})
            endif()
        endif()
    endforeach()
endfunction()
