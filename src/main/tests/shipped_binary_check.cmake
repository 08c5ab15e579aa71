# Checks that the shipped program holds none of the test build's code: no test pad, no
# synthetic cartridge identity nor its mutation check. Reads the binary's symbols (nm)
# and its strings, so it fails when any of that code is linked back in, stripped or not.
#
#   cmake -DPROGRAM=<binary> -DNM=<nm> [-DIDENTITY=<tvn2_cartridge_identity.h>] -P shipped_binary_check.cmake

if(NOT EXISTS "${PROGRAM}")
    message(FATAL_ERROR "no program at ${PROGRAM}")
endif()

# Names of the test build's functions, types and data (demangled, as parts of a symbol).
set(test_symbols attach_test_pad step_test_pad TestPadScript parse_test_pad_line test_pad_mapping
    test_pad_command_file update_gfx_with_test_aids is_mutated_cartridge
    mutated_autoboot_digest tvn2_cartridge_identity cartridge_program_id pause_display_loss_shutdown)
# Texts that only the test build's code holds: its program id, the pad's mapping name, its
# switches, its messages.
set(test_strings "Tvn2QuorixiledCartridge" "Quorix Test Pad" "JTN_TEST_PAD" "JTN_DISPLAY_LOSS_PAUSE")
# The synthetic cartridge's header name, as its identity header gives it.
if(IDENTITY)
    file(STRINGS "${IDENTITY}" identity_line REGEX "header_name = \"[^\"]+\"")
    if(NOT identity_line MATCHES "header_name = \"([^\"]+)\"")
        message(FATAL_ERROR "${IDENTITY} gives no header_name")
    endif()
    list(APPEND test_strings "${CMAKE_MATCH_1}")
endif()

execute_process(COMMAND "${NM}" -C "${PROGRAM}" OUTPUT_VARIABLE symbols ERROR_VARIABLE nm_errors
    RESULT_VARIABLE nm_status)
execute_process(COMMAND "${NM}" -C -D "${PROGRAM}" OUTPUT_VARIABLE dynamic_symbols ERROR_QUIET)
if(NOT nm_status EQUAL 0 AND NOT nm_errors MATCHES "no symbols")
    message(FATAL_ERROR "${NM} failed on ${PROGRAM}: ${nm_errors}")
endif()
string(APPEND symbols "\n${dynamic_symbols}")

set(found "")
foreach(name IN LISTS test_symbols)
    string(REGEX MATCHALL "[^\n]*${name}[^\n]*" lines "${symbols}")
    if(lines)
        list(GET lines 0 first)
        string(APPEND found "  symbol ${name}: ${first}\n")
    endif()
endforeach()
file(STRINGS "${PROGRAM}" texts)
foreach(text IN LISTS test_strings)
    string(FIND "${texts}" "${text}" at)
    if(NOT at EQUAL -1)
        string(APPEND found "  text \"${text}\"\n")
    endif()
endforeach()
if(found)
    message(FATAL_ERROR "${PROGRAM} holds test-build code:\n${found}")
endif()
list(LENGTH test_symbols symbol_count)
list(LENGTH test_strings text_count)
message(STATUS "${PROGRAM}: none of ${symbol_count} test-build names and ${text_count} texts")
