# Fuzz targets of the game code. Built with Clang each is a libFuzzer program; with another
# compiler the mods' replay driver runs its seeds, the kept corpus (crash inputs kept with their
# fixes) and seeded mutations of them. The routines under test are compiled with AddressSanitizer
# and UBSan and linked into each target, standing in for the library's copies; CTest runs each for
# a bounded time (<NAME>_SECONDS with libFuzzer, <NAME>_RUNS inputs with the driver, both cache
# settings).
if(NOT QUORIX_BUILD_TESTS OR QUORIX_SANITIZER STREQUAL "thread")
    return()
endif()

set(TVN2_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(TVN2_FUZZ_COMPILE_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
    set(TVN2_FUZZ_LINK_FLAGS -fsanitize=fuzzer,address,undefined)
else()
    set(TVN2_FUZZ_COMPILE_FLAGS -O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
    set(TVN2_FUZZ_LINK_FLAGS -fsanitize=address,undefined)
endif()

# Each game source under test is compiled once with the sanitizers and linked into every fuzz
# program testing it, so a program still holds sanitized copies of just the routines it tests. The
# sources that the same programs test go into one object library, compiled in checked unity
# batches (as the thread build compiles the game): every program links the whole of each such
# library, so a batch gives it no source it did not list. They share one precompiled copy of the
# headers every game source reads.
set(TVN2_FUZZ_PCH_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/tvn2_fuzz_pch/tvn2_fuzz_pch.cpp)
file(CONFIGURE OUTPUT ${TVN2_FUZZ_PCH_SOURCE} CONTENT "// Holds the sanitized game sources' precompiled headers.\n")
add_library(tvn2_fuzz_pch OBJECT ${TVN2_FUZZ_PCH_SOURCE})
target_compile_options(tvn2_fuzz_pch PRIVATE ${TVN2_FUZZ_COMPILE_FLAGS})
target_link_libraries(tvn2_fuzz_pch PRIVATE tvn2_game)
tvn2_precompile_headers(tvn2_fuzz_pch)

# _tvn2_fuzz_sources(<program> <sources...>): <program> links the sanitized copies of <sources>
# (paths relative to game/); _tvn2_fuzz_object_libraries() makes them once every program is known.
function(_tvn2_fuzz_sources program)
    get_property(known GLOBAL PROPERTY TVN2_FUZZ_SOURCES)
    foreach(source ${ARGN})
        if(NOT source IN_LIST known)
            set_property(GLOBAL APPEND PROPERTY TVN2_FUZZ_SOURCES ${source})
            list(APPEND known ${source})
        endif()
        string(MAKE_C_IDENTIFIER ${source} id)
        set_property(GLOBAL APPEND PROPERTY TVN2_FUZZ_USERS_${id} ${program})
    endforeach()
endfunction()

# _tvn2_fuzz_object_libraries(): one object library tvn2_fuzz_obj_<key> for each set of programs
# that test the same sources, holding those sources, linked into each of those programs.
function(_tvn2_fuzz_object_libraries)
    get_property(sources GLOBAL PROPERTY TVN2_FUZZ_SOURCES)
    set(keys "")
    foreach(source ${sources})
        string(MAKE_C_IDENTIFIER ${source} id)
        get_property(users GLOBAL PROPERTY TVN2_FUZZ_USERS_${id})
        list(REMOVE_DUPLICATES users)
        list(SORT users)
        string(MD5 key "${users}")
        string(SUBSTRING ${key} 0 12 key)
        if(NOT key IN_LIST keys)
            list(APPEND keys ${key})
            set(users_${key} ${users})
        endif()
        list(APPEND sources_${key} ${TVN2_FUZZ_DIR}/../${source})
    endforeach()
    foreach(key ${keys})
        set(lib tvn2_fuzz_obj_${key})
        add_library(${lib} OBJECT ${sources_${key}})
        target_compile_options(${lib} PRIVATE ${TVN2_FUZZ_COMPILE_FLAGS})
        target_link_libraries(${lib} PRIVATE tvn2_game)
        target_precompile_headers(${lib} REUSE_FROM tvn2_fuzz_pch)
        set_target_properties(${lib} PROPERTIES QUORIX_UNITY_PUBLIC "${TVN2_TRANSLATED_FUNCTION_NAMES}")
        foreach(program ${users_${key}})
            target_link_libraries(${program} PRIVATE ${lib})
        endforeach()
    endforeach()
endfunction()

# _tvn2_fuzz_game_source(<var> <name>): the path (relative to game/) of the translated source a fuzz
# program names by its file name ("heap.cpp"), in whichever section and subject folder it sits, so
# that moving a source between subject folders changes no list here. Where two sections hold files
# of that name the section names the one meant ("section1/participant_setup.cpp"). A name that no
# source or more than one source has stops the configure.
function(_tvn2_fuzz_game_source var name)
    string(REPLACE "." "\\." pattern "${name}")
    if(name MATCHES "^(section[0-9]+)/([^/]+)$")
        string(REPLACE "." "\\." file "${CMAKE_MATCH_2}")
        set(pattern "/${CMAKE_MATCH_1}/([^/]+/)?${file}$")
    else()
        set(pattern "/section[0-9]+/([^/]+/)?${pattern}$")
    endif()
    set(found ${TVN2_TRANSLATED_SOURCES})
    list(FILTER found INCLUDE REGEX "${pattern}")
    list(LENGTH found count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "game/fuzz/Fuzzers.cmake: ${count} game sources answer to ${name}, not one")
    endif()
    file(RELATIVE_PATH path ${CMAKE_CURRENT_SOURCE_DIR} ${found})
    set(${var} ${path} PARENT_SCOPE)
endfunction()

# tvn2_add_fuzz_target(<target> CORPUS <name> SECONDS <n> RUNS <n> SOURCES <files...>
#                      [LIBS <targets...>] [LIBFUZZER_ARGS <args...>])
# <files> are the fuzz program (fuzz/...) and the game sources it tests, each named by its file
# name (see _tvn2_fuzz_game_source); the kept corpus is game/fuzz/corpus/<name>.
function(tvn2_add_fuzz_target target)
    cmake_parse_arguments(F "" "CORPUS;SECONDS;RUNS" "SOURCES;LIBS;LIBFUZZER_ARGS" ${ARGN})
    string(TOUPPER ${target} upper)
    set(${upper}_SECONDS ${F_SECONDS} CACHE STRING "Seconds ${target} runs under CTest with libFuzzer")
    set(${upper}_RUNS ${F_RUNS} CACHE STRING "Inputs ${target} replays under CTest with the driver")
    set(programs "")
    set(tested "")
    foreach(source ${F_SOURCES})
        if(source MATCHES "^fuzz/")
            list(APPEND programs ${TVN2_FUZZ_DIR}/../${source})
        else()
            _tvn2_fuzz_game_source(path ${source})
            list(APPEND tested ${path})
        endif()
    endforeach()
    _tvn2_fuzz_sources(${target} ${tested})
    add_executable(${target} ${programs})
    target_compile_options(${target} PRIVATE ${TVN2_FUZZ_COMPILE_FLAGS})
    target_link_options(${target} PRIVATE ${TVN2_FUZZ_LINK_FLAGS})
    target_link_libraries(${target} PRIVATE tvn2_game quorix_fuzz_main ${F_LIBS})
    set(kept ${TVN2_FUZZ_DIR}/corpus/${F_CORPUS})
    quorix_register_fuzz_target(${target} ${kept})
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${target}_corpus)
        set(kept_arg "")
        if(EXISTS ${kept}) # libFuzzer refuses a corpus folder that is not there
            set(kept_arg ${kept})
        endif()
        add_test(NAME ${target}
            COMMAND ${target} ${corpus} ${kept_arg} -max_total_time=${${upper}_SECONDS} -seed=1 -rss_limit_mb=2048
                    ${F_LIBFUZZER_ARGS})
        set_tests_properties(${target} PROPERTIES ENVIRONMENT QUORIX_FUZZ_SEED_DIR=${corpus})
    else()
        add_test(NAME ${target} COMMAND ${target} ${${upper}_RUNS} ${kept})
    endif()
    set_tests_properties(${target} PROPERTIES TIMEOUT 300)
endfunction()

# The asset files: the look-up, the load and the LZSS unpacker on arbitrary tables, file numbers
# and packed streams.
tvn2_add_fuzz_target(tvn2_assets_fuzz CORPUS assets SECONDS 10 RUNS 1500
    SOURCES fuzz/asset_fuzz.cpp assets.cpp heap.cpp
    LIBS tvn2_test_support)

# The Controller Pak file system: arbitrary 32 KiB pak images mounted, checked and read through
# the game's SDK routines on the runtime's pak image.
tvn2_add_fuzz_target(tvn2_pak_fuzz CORPUS pak SECONDS 10 RUNS 400
    SOURCES fuzz/pak_fuzz.cpp sdk_si.cpp sdk_pak_block.cpp sdk_pak_volume.cpp sdk_pak_files.cpp
        sdk_pak_check.cpp sdk_kernel.cpp
    LIBFUZZER_ARGS -max_len=32768)

# The text system: texts and styles through the measurer, the renderer, the image passes, the
# text image cache and the position map, and arbitrary bytes through the text codec and the
# settings and slot streams.
tvn2_add_fuzz_target(tvn2_text_fuzz CORPUS text SECONDS 10 RUNS 3000
    SOURCES fuzz/text_fuzz.cpp bitstream.cpp settings_streams.cpp text_strings.cpp text.cpp
        text_effects.cpp text_cache.cpp characters.cpp heap.cpp
    LIBS tvn2_cartridge_data)

# The model services: model, image, palette and overlay files through the part loader, the list
# builders, composition, mirror, sprites, meshes and releases (model_fuzz.cpp gives the input
# layout).
tvn2_add_fuzz_target(tvn2_models_fuzz CORPUS models SECONDS 10 RUNS 1000
    SOURCES fuzz/model_fuzz.cpp assets.cpp heap.cpp model_parts.cpp models.cpp texture_lists.cpp
        texture_compose.cpp sprites.cpp meshes.cpp pools.cpp scene_nodes.cpp
    LIBS tvn2_test_support)

# The front end's save image: arbitrary 32 KiB save RAM images through the save start-up (header
# check, validation and repair or the format) and every load of the save areas.
tvn2_add_fuzz_target(tvn2_save_fuzz CORPUS save SECONDS 10 RUNS 300
    SOURCES fuzz/save_fuzz.cpp save_image.cpp save_records.cpp save_codecs.cpp bitstream.cpp
        heap.cpp
    LIBS tvn2_cartridge_data
    LIBFUZZER_ARGS -max_len=32768)

# The front end's remaining save areas and its Controller Pak file: arbitrary file contents
# through the pak read with its repair and both unpacks, arbitrary blocks 2-6 and 9 through their
# loads.
tvn2_add_fuzz_target(tvn2_save_areas_fuzz CORPUS save_areas SECONDS 10 RUNS 150
    SOURCES fuzz/save_areas_fuzz.cpp pak_file.cpp pak_records.cpp save_groups.cpp
        save_competition.cpp save_entry_sets.cpp save_rosters.cpp save_outcomes.cpp save_image.cpp
        save_records.cpp save_codecs.cpp bitstream.cpp heap.cpp sdk_si.cpp sdk_pak_block.cpp
        sdk_pak_volume.cpp sdk_pak_files.cpp sdk_pak_check.cpp sdk_motor.cpp
    LIBS tvn2_cartridge_data
    LIBFUZZER_ARGS -max_len=12288)

# The sound driver: arbitrary sound tables, wave banks, sequence headers and streams registered
# and started, then a bounded number of frames of the synthesizer's frame builder with the driver
# as its client; each command list must stay within its buffer and run to its end on the audio
# microcode.
tvn2_add_fuzz_target(tvn2_sound_fuzz CORPUS sound SECONDS 10 RUNS 300
    SOURCES fuzz/sound_fuzz.cpp sound_driver.cpp sound_update.cpp sound_channels.cpp
        sequence_commands.cpp audio_dma.cpp audio_effects.cpp audio_frame.cpp audio_library.cpp
        audio_manager.cpp audio_synth.cpp audio_voices.cpp
    LIBS tvn2_test_support quorix_rsp quorix_rsp_testing
    LIBFUZZER_ARGS -max_len=12300)

# The front end's image resources, bundles and text banks: arbitrary files through the image
# loads, the bundle reader and the message lookup.
tvn2_add_fuzz_target(tvn2_frontend_fuzz CORPUS frontend SECONDS 10 RUNS 3000
    SOURCES fuzz/frontend_fuzz.cpp resource_cache.cpp image_loads.cpp messages.cpp)
# The participant records and frame records: arbitrary packed records unpacked and packed again,
# then expanded over arbitrary choice tables, and arbitrary frame records through the bone-entry
# decoder.
tvn2_add_fuzz_target(tvn2_participant_fuzz CORPUS participant SECONDS 10 RUNS 3000
    SOURCES fuzz/participant_fuzz.cpp participant_codec.cpp section1/animation.cpp
        section1/participant_setup.cpp participant_choices.cpp
    LIBFUZZER_ARGS -max_len=256)

# The commentary script player: arbitrary script words and panel states, checked for writes
# outside the HUD records and reads past the script's block (commentary_fuzz.cpp gives the input).
tvn2_add_fuzz_target(tvn2_commentary_fuzz CORPUS commentary SECONDS 10 RUNS 1500
    SOURCES fuzz/commentary_fuzz.cpp hud_elements.cpp heap.cpp)

# The participant profile and move-set set-up: arbitrary participant records unpacked and built
# into slot 1's move tables from small synthetic asset files, checked for writes outside slot 1's
# tables and for a balanced heap (move_set_fuzz.cpp gives the input).
tvn2_add_fuzz_target(tvn2_move_set_fuzz CORPUS move_set SECONDS 10 RUNS 300
    SOURCES fuzz/move_set_fuzz.cpp move_sets.cpp assets.cpp heap.cpp bitstream.cpp
        settings_streams.cpp
    LIBFUZZER_ARGS -max_len=1100)
# The match set-up and flow: arbitrary hand-over records from the front end through the set-up and
# 3,000 flow frames from state 0 (the pool size, the placement, the pool replacement and the result
# simulation included; computer slots run their set-up and slot step), checked for the flow state
# and the match's slot words (match_fuzz.cpp gives the input).
tvn2_add_fuzz_target(tvn2_match_fuzz CORPUS match SECONDS 10 RUNS 150
    SOURCES fuzz/match_fuzz.cpp match_setup.cpp match_flow.cpp match_update.cpp match_clock.cpp
        end_checks.cpp match_results.cpp result_simulation.cpp section5/participant_setup.cpp
        ai_step.cpp ai_commands.cpp ai_perception.cpp ai_moves.cpp ai_handlers.cpp
    LIBS tvn2_test_support
    LIBFUZZER_ARGS -max_len=456)
# The computer opponents' picks and slot step: arbitrary command, value and move button lists,
# counters, slot states and command words through the picks and the slot step's dispatch, each list
# ending at the last readable byte, and every dispatch checked against the command table
# (ai_fuzz.cpp gives the input).
tvn2_add_fuzz_target(tvn2_ai_fuzz CORPUS ai SECONDS 10 RUNS 3000
    SOURCES fuzz/ai_fuzz.cpp ai_step.cpp ai_commands.cpp ai_perception.cpp ai_moves.cpp
        ai_handlers.cpp ai_reaction.cpp
    LIBS tvn2_test_support
    LIBFUZZER_ARGS -max_len=1024)
# The computer opponents' deciders: synthetic records, slot states, definitions, offers, lists and
# section-5 tables through every decider, the situation routines, the decision routine and the pressing command
# handlers, checked for guest writes outside the command fields, the virtual pad, the kept buttons and timer, the
# self's target word and the random pool (ai_decider_fuzz.cpp gives the input).
tvn2_add_fuzz_target(tvn2_ai_decider_fuzz CORPUS ai_decider SECONDS 10 RUNS 200
    SOURCES fuzz/ai_decider_fuzz.cpp ai_close_range.cpp ai_sectors.cpp ai_partners.cpp
        ai_ring_edge.cpp ai_situations.cpp ai_far_range.cpp ai_offers.cpp ai_key_moves.cpp
        ai_ring_position.cpp ai_reaction.cpp ai_commands.cpp ai_decision.cpp ai_stance_low.cpp
        ai_stance_middle.cpp ai_stance_high.cpp ai_stance_mode4.cpp ai_button_lists.cpp
        ai_chance_presses.cpp ai_line_ups.cpp ai_reaction_buttons.cpp ai_waits.cpp ai_returns.cpp
    LIBS tvn2_test_support
    LIBFUZZER_ARGS -max_len=64)
# The computer opponents' strike, press, hand-over, frame-timed, situation-13, movement, corner,
# sequence, strike-angle, ring-axis, run-in, outward-turn and ring-run command handlers and their
# pickers and tests: arbitrary records, slot states, definitions, section-5 tables and work words
# through every handler from each phase, checked for guest writes outside the record, the work
# words and the random pool (ai_command_fuzz.cpp gives the input).
tvn2_add_fuzz_target(tvn2_ai_command_fuzz CORPUS ai_command SECONDS 10 RUNS 200
    SOURCES fuzz/ai_command_fuzz.cpp ai_strike_commands.cpp ai_press_commands.cpp
        ai_resume_commands.cpp ai_timed_responses.cpp ai_situation13.cpp ai_movement_windows.cpp
        ai_reactions_timed.cpp ai_single_presses.cpp ai_walks.cpp ai_partner_touch.cpp
        ai_situation25.cpp ai_run_in.cpp ai_ring_side.cpp ai_corners.cpp ai_sequences.cpp
        ai_ring_axes.cpp ai_run_ins.cpp ai_ring_runs.cpp
    LIBS tvn2_test_support
    LIBFUZZER_ARGS -max_len=64)
# The strikes: arbitrary zone and reaction bytes, zone-list pointers and joint lists, classes,
# windows, joint points and flags through the strike-target search and the landed-strike
# resolution, checked for the slots' related slot words (strike_fuzz.cpp gives the input).
tvn2_add_fuzz_target(tvn2_strike_fuzz CORPUS strike SECONDS 10 RUNS 2000
    SOURCES fuzz/strike_fuzz.cpp strike_search.cpp landed_strikes.cpp handler_shared.cpp
    LIBS tvn2_test_support
    LIBFUZZER_ARGS -max_len=200)
# The paired action handlers: hostile slot words, slot numbers, current moves and descriptors,
# positions, actions, phases and flags over four slots through every carry, drive, edge pair,
# pair run, exchange, hold, seize, contest, side carry and short paired handler from each phase
# (paired_fuzz.cpp gives the input).
tvn2_add_fuzz_target(tvn2_paired_fuzz CORPUS paired SECONDS 10 RUNS 300
    SOURCES fuzz/paired_fuzz.cpp carry_holds.cpp drives.cpp drive_edges.cpp edge_pairs.cpp
        pair_runs.cpp participant_exchange.cpp holds.cpp hold_pairs.cpp paired_holds.cpp seizes.cpp
        hold_follow_ups.cpp press_contests.cpp side_carries.cpp short_pairs.cpp move_descriptors.cpp
    LIBS tvn2_test_support
    LIBFUZZER_ARGS -max_len=64)
# The front-end stage and the camera path: arbitrary scene records, group descriptors, placement
# lists, bundles and sprite tables through the scene load, frame steps, billboards and layering,
# and arbitrary transition tables and tracks through the camera path (stage_fuzz.cpp gives the
# input layout).
tvn2_add_fuzz_target(tvn2_stage_fuzz CORPUS stage SECONDS 10 RUNS 3000
    SOURCES fuzz/stage_fuzz.cpp stage.cpp stage_scene.cpp stage_effects.cpp sparkles.cpp
        stage_tint.cpp screen_fills.cpp spline.cpp camera_path.cpp heap.cpp
    LIBFUZZER_ARGS -max_len=32832)
# The front end's list tables and packed character records: arbitrary sub-list, entry-map and
# compact-record files, default group records, name banks and packed records through the group
# block build, the lookups, the entry lists, the unpackers and the record export, with guard
# words around every list block.
tvn2_add_fuzz_target(tvn2_lists_fuzz CORPUS lists SECONDS 10 RUNS 2000
    SOURCES fuzz/lists_fuzz.cpp list_tables.cpp packed_records.cpp option_lists.cpp
        resource_cache.cpp bitstream.cpp heap.cpp
    LIBFUZZER_ARGS -max_len=65536)
# The menu system's core and screen logic: arbitrary screen, descriptor and shape tables, restored
# save fields and pad words through the init, 200 frames and the exit, checked for heap blocks
# left, writes outside the menu's records and a current screen outside 0-33; the node drawers
# that exist run on the arbitrary kinds of the nodes.
tvn2_add_fuzz_target(tvn2_menu_fuzz CORPUS menu SECONDS 10 RUNS 100
    SOURCES fuzz/menu_fuzz.cpp menu_entry.cpp menu_records.cpp menu_node_lists.cpp menu_pose.cpp
        menu_vertices.cpp menu_drawers.cpp menu_screen_logic.cpp menu_step_tables.cpp
        menu_screen_access.cpp menu_back.cpp menu_buttons.cpp menu_picks.cpp menu_prompts.cpp
        menu_music.cpp menu_navigation.cpp menu_pages.cpp menu_start.cpp menu_post_match.cpp
        menu_commands.cpp menu_layers.cpp menu_backdrops.cpp menu_drawer_shared.cpp
        menu_list_cells.cpp menu_captions.cpp menu_options.cpp menu_cell_grids.cpp menu_picture.cpp
        menu_name_tiles.cpp menu_glyph_lines.cpp menu_ten_rows.cpp menu_record_picker.cpp
        menu_row_labels.cpp menu_table_slider.cpp menu_saved_lines.cpp menu_list_record_texts.cpp
        menu_row_table.cpp menu_panels.cpp menu_list_entries.cpp menu_info_panels.cpp
        menu_value_cells.cpp menu_swatch_rows.cpp menu_table_lists.cpp menu_member_plates.cpp
        menu_pair_grid.cpp menu_member_strip.cpp menu_pairing_diagrams.cpp menu_match_copy_out.cpp
        menu_participant_slots.cpp menu_player_confirm.cpp menu_message_display.cpp
        menu_backdrop_choice.cpp menu_cursor_node.cpp menu_overlay_headers.cpp menu_outcomes.cpp
        menu_results_screens.cpp menu_league.cpp menu_bracket.cpp menu_value_editor.cpp
        menu_value_pickers.cpp menu_value_editor_input.cpp menu_value_confirm.cpp menu_open_step.cpp
        menu_record_transfer.cpp menu_record_transfer_commands.cpp menu_screen12_nodes.cpp
        menu_unlock_award.cpp menu_screen12_slots.cpp menu_stage_setup.cpp menu_result_recording.cpp
        menu_screen12_progress.cpp menu_entry_browser.cpp menu_value_screens.cpp
        menu_value_screens_group.cpp menu_edit_character.cpp menu_profile_values.cpp
        menu_appearance_data.cpp menu_appearance.cpp menu_appearance_commands.cpp)
# The menu's set-up steps: arbitrary counts, mode, stage word, pairing, stage and entry records,
# section-4 pairing tables and node actions through the pairing set-up, the stage layout and 200
# frames of the screen logic with arbitrary pads on screens 8 and 13, checked for writes outside
# the set-up records, the screen records and nodes and a current screen outside 0-33.
tvn2_add_fuzz_target(tvn2_menu_setup_fuzz CORPUS menu_setup SECONDS 10 RUNS 100
    SOURCES fuzz/menu_setup_fuzz.cpp menu_screen_logic.cpp menu_step_tables.cpp menu_buttons.cpp
        menu_back.cpp menu_commands.cpp menu_setup_screens.cpp menu_setup_commands.cpp
        menu_stage_progression.cpp menu_stage_screen.cpp menu_pairing_setup.cpp
        menu_pairing_layouts.cpp menu_pairing_input.cpp menu_pairing_commands.cpp
        menu_option_screens.cpp menu_selection_copy.cpp menu_screen_access.cpp menu_navigation.cpp
        menu_records.cpp menu_screen12_nodes.cpp menu_unlock_award.cpp menu_screen12_slots.cpp
        menu_stage_setup.cpp menu_result_recording.cpp menu_screen12_progress.cpp
        menu_edit_character.cpp menu_profile_values.cpp menu_appearance_data.cpp)
# The menu's list and cell drawers: arbitrary nodes, layouts, section-4 tables, section-2 list
# tables, listed records and image sizes through the value cells, swatch rows, choice row, row-bar
# list and table lists, checked for where the list and the vertex cursor end and for writes
# outside the list, the pool, the stack and the services' tables.
tvn2_add_fuzz_target(tvn2_menu_list_drawers_fuzz CORPUS menu_list_drawers SECONDS 10 RUNS 300
    SOURCES fuzz/menu_list_drawers_fuzz.cpp menu_value_cells.cpp menu_swatch_rows.cpp
        menu_table_lists.cpp menu_list_cells.cpp menu_drawer_shared.cpp menu_list_record_texts.cpp
    LIBFUZZER_ARGS -max_len=16384)
# The menu's set-up hand-over: arbitrary member groups, selection, option bytes, set-up entries,
# slot controllers, user records and screen nodes through the slot fills, the copy-out, screen 18,
# the member group screens and screen 9's list, checked for writes outside their records.
tvn2_add_fuzz_target(tvn2_menu_steps_fuzz CORPUS menu_steps SECONDS 10 RUNS 300
    SOURCES fuzz/menu_steps_fuzz.cpp menu_match_copy_out.cpp menu_participant_slots.cpp
        menu_player_confirm.cpp menu_attract_images.cpp menu_member_availability.cpp
        menu_member_groups.cpp menu_record_list.cpp menu_overlay_headers.cpp
    LIBFUZZER_ARGS -max_len=8192)
# The save slots' screen and the value editor: arbitrary slot summaries, slot rows, user records,
# names, editor tables, kanji list and nodes through screen 12's codes, the editor's open step, 60
# frames of arbitrary pads and its confirm, checked for writes outside their records.
tvn2_add_fuzz_target(tvn2_menu_slots_fuzz CORPUS menu_slots SECONDS 10 RUNS 300
    SOURCES fuzz/menu_slots_fuzz.cpp menu_value_editor.cpp menu_value_pickers.cpp
        menu_value_editor_input.cpp menu_value_confirm.cpp menu_open_step.cpp menu_commands.cpp
        menu_page_texts.cpp menu_screen12_nodes.cpp menu_unlock_award.cpp menu_screen12_slots.cpp
        menu_stage_setup.cpp menu_result_recording.cpp menu_screen12_progress.cpp
        menu_profile_values.cpp
    LIBFUZZER_ARGS -max_len=8192)
# The record transfer screen and the edited character's data: arbitrary user records, template and
# pak-side character and variant records, save-restored records, card sources, button table,
# nodes and edit blocks through screen 10's open, 100 frames of the screen logic on it, its leave
# and the appearance editor's load and apply, checked for writes outside their records.
tvn2_add_fuzz_target(tvn2_menu_characters_fuzz CORPUS menu_characters SECONDS 10 RUNS 200
    SOURCES fuzz/menu_characters_fuzz.cpp menu_record_transfer.cpp menu_record_transfer_commands.cpp
        menu_screen_logic.cpp menu_step_tables.cpp menu_commands.cpp menu_buttons.cpp menu_back.cpp
        menu_prompts.cpp menu_screen_access.cpp menu_records.cpp menu_record_list.cpp
        menu_profile_values.cpp menu_edit_character.cpp menu_appearance_data.cpp menu_appearance.cpp
        menu_appearance_commands.cpp character_data.cpp characters.cpp save_outcomes.cpp assets.cpp
        heap.cpp
    LIBFUZZER_ARGS -max_len=8192)
# The unlock condition scripts: arbitrary script bytes and addresses, unlock flags, set-up entries,
# slots, progression records, save image and character properties through the interpreter and
# the property walk, checked for writes outside the evaluator's stack.
tvn2_add_fuzz_target(tvn2_menu_unlock_scripts_fuzz CORPUS menu_unlock_scripts SECONDS 10 RUNS 2000
    SOURCES fuzz/menu_unlock_scripts_fuzz.cpp menu_unlock_scripts.cpp
    LIBFUZZER_ARGS -max_len=8192)
# The bracket's lines and path animation: arbitrary bracket tables, line items, path records,
# match slots, side sizes and fourth-pad presses through 200 frames of the line drawing, checked
# for guard bytes around the display-list and vertex blocks and for writes outside them, the data
# the animation moves and its state words.
tvn2_add_fuzz_target(tvn2_menu_bracket_path_fuzz CORPUS menu_bracket_path SECONDS 10 RUNS 300
    SOURCES fuzz/menu_bracket_path_fuzz.cpp menu_bracket.cpp menu_drawer_shared.cpp menu_records.cpp
    LIBFUZZER_ARGS -max_len=8192)
# The menu's display groups and text images: arbitrary element lists, section-4 tables, match
# records, set-up bytes, message texts and text image sizes through the group drawer, the element
# drawers and the information panel, checked for where each list ends.
tvn2_add_fuzz_target(tvn2_menu_groups_fuzz CORPUS menu_groups SECONDS 10 RUNS 300
    SOURCES fuzz/menu_groups_fuzz.cpp menu_groups.cpp menu_elements.cpp menu_text_images.cpp
        menu_texts.cpp
    LIBFUZZER_ARGS -max_len=8192)
# The menu's node drawers: arbitrary section-4 tables, restored records, section-2 tables, texts,
# nodes, layouts and image sizes through every translated drawer of the node renderer's kind table
# and its caption path, checked for guard bytes around the display-list and vertex blocks and for
# writes outside the half, the vertex block, the drawers' frames and the image caches.
tvn2_add_fuzz_target(tvn2_menu_drawer_fuzz CORPUS menu_drawer SECONDS 10 RUNS 300
    SOURCES fuzz/menu_drawer_fuzz.cpp menu_node_lists.cpp menu_records.cpp menu_vertices.cpp
        menu_drawers.cpp menu_text_images.cpp menu_drawer_shared.cpp menu_list_cells.cpp
        menu_captions.cpp menu_options.cpp menu_cell_grids.cpp menu_picture.cpp menu_name_tiles.cpp
        menu_glyph_lines.cpp menu_ten_rows.cpp menu_record_picker.cpp menu_row_labels.cpp
        menu_table_slider.cpp menu_saved_lines.cpp menu_list_record_texts.cpp menu_row_table.cpp
        menu_panels.cpp menu_list_entries.cpp menu_info_panels.cpp menu_value_cells.cpp
        menu_swatch_rows.cpp menu_table_lists.cpp menu_member_plates.cpp menu_pair_grid.cpp
        menu_member_strip.cpp menu_pairing_diagrams.cpp menu_bracket.cpp resource_cache.cpp
        image_loads.cpp messages.cpp
    LIBFUZZER_ARGS -max_len=4096)
# The menu's text builders and page texts: arbitrary asset-4 bytes ending at the last readable
# byte of guest memory, message texts, page codes, scroll positions, label values, codes and dates,
# checked for writes outside the page buffer and the text slots and for changes to the asset.
tvn2_add_fuzz_target(tvn2_menu_texts_fuzz CORPUS menu_texts SECONDS 10 RUNS 1000
    SOURCES fuzz/menu_texts_fuzz.cpp menu_texts.cpp menu_page_texts.cpp)

# Sub-overlay A's scene sequence: arbitrary scene scripts, stages, overlay sets, caption lists and
# track keys through the init, 300 frames of state 0 and the exit, checked for heap blocks left;
# then arbitrary path tables, placements and slot words through 300 frames of layouts -10 and -4,
# checked for writes past the slot records.
tvn2_add_fuzz_target(tvn2_section3_fuzz CORPUS section3 SECONDS 10 RUNS 800
    SOURCES fuzz/section3_fuzz.cpp subovl_a_entry.cpp subovl_a_main.cpp subovl_a_sequencer.cpp
        subovl_a_tracks.cpp subovl_a_overlay_items.cpp subovl_a_presentation.cpp subovl_a_layers.cpp
        subovl_a_slots.cpp subovl_a_states.cpp subovl_a_cycle.cpp subovl_a_slot_entries.cpp
        subovl_a_panels.cpp subovl_a_item_panel.cpp)

# The computer-match soak (ai_match_soak.cpp): random set-ups of four computer participants played
# frame by frame through the whole match flow, every section-5 source sanitized. CTest plays two
# set-ups of 10,000 frames; the coverage form, 50 set-ups of 20,000 frames that must reach the
# command handlers and result kinds it names with no report of guest data the play code could not
# follow (about half a minute); 300 set-ups spread over seeds 6-6883 (every 23rd) at 4,000 frames,
# with the same requirements (under a minute); seeds 5020 and 5802 at 20,000 frames, whose
# glide-ins set a participant down out on the floor, 345 from the centre, and must end (143) over
# several steps as the coverage form's floor of 143 holds them; and seeds 573 and 914 at
# 20,000 frames, where 573's winner of an elimination stands on the floor after the decision and
# standing walks it back to the ring (135) at least once (914 now ends no match in its frames).
# The coverage and spread forms also want the runs of each action their matches reach to end in
# its own handler at least its floor of times: a run ends when the handler leaves the participant
# in another action or in the same one set anew. A handler that never finishes is called every
# frame and ends nothing, so a change to the play data or a routine that stops one of them (the
# glide-ins of 143 and 144, the fetches of 147, ...) fails there, whichever ids share its routine.
# Where an action's runs take two steps or more (a walk, a glide-in, a fetch), its entry also holds
# the steps those runs take on average (after the colon), so that a handler made to end its run at
# once, or to set its action anew every frame, fails too: each of its runs then takes one step.
# The floors are half the ends and half the steps the fixed seeds gave when they were set (at
# least 1 run and 2 steps): the seeds fix the counts, and half leaves room for a change elsewhere
# that shifts a few matches. Action 69, the positioning pair's leader, has no floor: it waits in
# its last phase until a routine other than its handler ends its run, so its handler ends none; a
# 69 that stops holds its follower, and the floors of 70, 71 and 72 fail. `scripts/fuzz soak` runs
# the same long soak, and scripts/soak-sweep plays seeds 1-3000 (game/README.md says when).
set(TVN2_SOAK_COVERAGE_FLOORS
    0=988:34,1=37816:3,3=3663:20,4=217:12,5=440:8,6=1:6,7=1:4,27=2148:9,31=1:8,34=13662:9,36=36:8
    41=13:8,48=4344:7,49=120:55,51=31688:2,52=330:10,57=34:28,58=12:19,59=3:22,60=3:21,70=11:32
    71=9:31,72=9:38,73=407:18,74=156:16,75=118:48,76=110:41,77=235:30,78=231:29,79=626:23,80=42:7
    82=50:17,83=12017:9,84=47:4,85=13:11,106=1234:2,109=2835:2,110=315,116=2066:7,119=105:9,120=32:8
    121=8:8,136=29:49,137=28:49,143=4:8,144=4:8,147=18:19,152=39:20,155=27:8,160=210:8,161=34:9)
set(TVN2_SOAK_SPREAD_FLOORS
    0=2021:33,1=53003:3,3=4406:17,4=116:15,5=488:8,6=26:6,7=3:5,27=3228:9,31=1:8,34=19357:9,36=34:8
    41=22:8,48=6888:7,49=181:55,51=43561:2,52=596:10,57=83:26,58=16:37,59=2:26,60=2:26,70=15:32
    71=13:27,72=13:27,73=530:19,74=205:17,75=163:45,76=147:41,77=303:29,78=292:29,79=1948:16,80=42:7
    82=136:17,83=16681:9,84=83:3,85=14:8,106=1462:2,109=7119:2,110=791,116=1280:7,119=199:9,120=63:8
    121=9:8,136=56:46,137=56:46,143=4:8,144=3:8,147=3:19,152=79:23,155=52:8,156=1:18,160=185:8
    161=36:10)
string(JOIN , TVN2_SOAK_COVERAGE_FLOORS ${TVN2_SOAK_COVERAGE_FLOORS})
string(JOIN , TVN2_SOAK_SPREAD_FLOORS ${TVN2_SOAK_SPREAD_FLOORS})
file(GLOB_RECURSE TVN2_SOAK_SECTION5_SOURCES CONFIGURE_DEPENDS RELATIVE ${TVN2_FUZZ_DIR}/..
    ${TVN2_FUZZ_DIR}/../section5/*.cpp)
add_executable(tvn2_ai_match_soak ${TVN2_FUZZ_DIR}/ai_match_soak.cpp)
_tvn2_fuzz_sources(tvn2_ai_match_soak ${TVN2_SOAK_SECTION5_SOURCES})
target_compile_options(tvn2_ai_match_soak PRIVATE ${TVN2_FUZZ_COMPILE_FLAGS})
target_link_options(tvn2_ai_match_soak PRIVATE -fsanitize=address,undefined)
target_link_libraries(tvn2_ai_match_soak PRIVATE tvn2_game tvn2_test_support)
add_test(NAME tvn2_ai_match_soak COMMAND tvn2_ai_match_soak 2)
set_tests_properties(tvn2_ai_match_soak PROPERTIES TIMEOUT 300)
add_test(NAME tvn2_ai_match_soak_coverage
         COMMAND tvn2_ai_match_soak 50 1 20000 --coverage --actions ${TVN2_SOAK_COVERAGE_FLOORS})
set_tests_properties(tvn2_ai_match_soak_coverage PROPERTIES TIMEOUT 600)
add_test(NAME tvn2_ai_match_soak_spread
         COMMAND tvn2_ai_match_soak 300 6 4000 23 --coverage --actions ${TVN2_SOAK_SPREAD_FLOORS})
set_tests_properties(tvn2_ai_match_soak_spread PROPERTIES TIMEOUT 600)
add_test(NAME tvn2_ai_match_soak_glide_in COMMAND tvn2_ai_match_soak 2 5020 20000 782 --actions 143=1:8)
set_tests_properties(tvn2_ai_match_soak_glide_in PROPERTIES TIMEOUT 300)
# The actions that the sweep of seeds 1-3000 ends runs of and the forms above do not, each held by
# one seed of that sweep that ends some (a seed at 20,000 frames, half a second sanitized): 9 and
# 33 (seed 754), 32, 107, 158 and 159 (322), 81 (2741), 89 (582), 104 and 105 (1896), and 140, 141
# and 142 (2151), with floors set as above.
function(_tvn2_soak_seed seed floors)
    add_test(NAME tvn2_ai_match_soak_seed_${seed} COMMAND tvn2_ai_match_soak 1 ${seed} 20000 --actions ${floors})
    set_tests_properties(tvn2_ai_match_soak_seed_${seed} PROPERTIES TIMEOUT 300)
endfunction()
_tvn2_soak_seed(322 32=2:8,107=1:2,158=1:8,159=1:8)
_tvn2_soak_seed(582 89=1:8)
_tvn2_soak_seed(754 9=7,33=6:8)
_tvn2_soak_seed(1896 104=1:7,105=1:7)
_tvn2_soak_seed(2151 140=1:6,141=1:8,142=1:8)
_tvn2_soak_seed(2741 81=1:8)
add_test(NAME tvn2_ai_match_soak_winner_outside COMMAND tvn2_ai_match_soak 2 573 20000 341 --actions 135=1)
set_tests_properties(tvn2_ai_match_soak_winner_outside PROPERTIES TIMEOUT 300)
# A word that is not one of its numbers is refused with the usage and status 2, never read as 0
# set-ups (a soak of nothing, which would pass), and so are a sweep whose last seed would pass
# 4294967295 (it would be played as another seed) and --actions without its list or with a word
# that is not one; --help prints the usage and passes.
add_test(NAME tvn2_ai_match_soak_arguments
         COMMAND sh -c "for a in x 2x -1 0 '2 4294967295' '2 4294967294 10 2' '--actions' '--actions 1=x' \
'--actions 1=2,' '--actions =3'; do out=$(\"$0\" $a 2>&1); rc=$?; [ $rc -eq 2 ] || exit 1; \
printf '%s' \"$out\" | grep -q '^usage: tvn2_ai_match_soak' || exit 1; done; \"$0\" --help | grep -q '^usage: '"
                 $<TARGET_FILE:tvn2_ai_match_soak>)
# An --actions entry that is not ID=RUNS or ID=RUNS:STEPS, names an id no action handler is bound
# at, or names an id a second time is refused before any frame is played, with status 2 and a line naming the entry.
add_test(NAME tvn2_ai_match_soak_action_entries
         COMMAND sh -c "check() { out=$(\"$0\" 1 1 100000000 --actions \"$1\" 2>&1); rc=$?; [ $rc -eq 2 ] && \
printf '%s' \"$out\" | grep -qF \"$2\" || { echo \"--actions $1: status $rc, wanted 2 and '$2':\"; \
printf '%s\\n' \"$out\"; exit 1; }; }; check 1=3,x7 \"entry 2, 'x7', is not ID=RUNS\"; \
check 1=3,,4=2 \"entry 2, '', is not ID=RUNS\"; check 1=3,4=0 \"entry 2, '4=0', is not ID=RUNS\"; \
check 1=3,4=2:0 \"entry 2, '4=2:0', is not ID=RUNS or ID=RUNS:STEPS\"; \
check 4=2:3:1 \"entry 1, '4=2:3:1', is not ID=RUNS or ID=RUNS:STEPS\"; check 4=:3 \"entry 1, '4=:3', is not\"; \
check 1=3,999=1 \"entry 2, '999=1': no action handler is bound at 999\"; \
check 135=1,135=2 \"entry 2, '135=2': action 135 is named twice\""
                 $<TARGET_FILE:tvn2_ai_match_soak>)
set_tests_properties(tvn2_ai_match_soak_action_entries PROPERTIES TIMEOUT 60)

_tvn2_fuzz_object_libraries()
