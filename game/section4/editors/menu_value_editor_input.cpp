// Sub-overlay B: the frame step of the value editor (screen 23). It moves the cursor over the
// grid (node 8) and the side keys (nodes 0-5), edits the working text in text mode (pick, insert
// a blank, delete, move the text cursor), turns the character and kanji pages, and hands picks in
// the date and measure grids to their pickers. Every text edit stays inside the 34-byte working
// text, whatever longest length the item table gives.
#include "menu_value_editor_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_value_editor.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
using namespace tvn2::menu::detail::editor;

namespace {

constexpr std::uint32_t sound_grid = 0x409u;
constexpr std::uint32_t sound_pick = 0x408u;

// The offset c counts bytes, and a character takes two, so the third character starts at c = 4.
// Cursor moves in this code therefore go in steps of 2.
std::uint32_t text_at(std::int32_t c) {
    return ve::working_text + u32(c);
}
void set_grid_kind(std::uint8_t* rdram, std::uint16_t kind) {
    set_node_u16(rdram, grid_node(rdram), node::kind, kind);
}
void set_scroll(std::uint8_t* rdram, std::int32_t v) {
    set_node_u16(rdram, grid_node(rdram), ve::grid::scroll, static_cast<std::uint16_t>(v));
}
std::uint16_t grid_kind_of(const std::uint8_t* rdram) {
    return node_u16(rdram, grid_node(rdram), node::kind);
}
// In the side column ve::row holds a side key number instead of a grid row, so both words have to
// be set together. The focus is not touched here; func_8015D400 sets it from ve::row the next time
// it runs.
void to_confirm(std::uint8_t* rdram) {
    set_word(rdram, ve::column, ve::side_column);
    set_word(rdram, ve::row, ve::key::confirm);
}

// Side key 4: leave the editor without storing. v0-style result.
std::int32_t cancel(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t item = current_item(rdram);
    std::int32_t r = back_code;
    // Backing out of the date step has to undo what chain_part_date staged: the part's name and
    // its repeat count. A repeat count left non-zero would send a later store_part down the branch
    // that lowers the part number by one.
    if (item == ve::code::part_date) {
        call_vram(rdram, ctx, ve::via::restore_records);
        call(rdram, ctx, func_80032540, ve::new_part_name, ve::new_part_name_bytes);
        sb(rdram, ve::new_part_repeat, 0);
        r = s32(call(rdram, ctx, func_80159874, 12));
    } else if (item == ve::code::stage_name || item == ve::code::member_name) {
        // These two items do not answer back_code. The history count drops by one, but not below
        // zero, and func_801449BC supplies the next screen, as it does when their names are
        // confirmed.
        const std::int16_t count = lh(rdram, history_count);
        if (count > 0) {
            sh(rdram, history_count, static_cast<std::uint16_t>(count - 1));
        }
        r = s32(call(rdram, ctx, func_801449BC, 0));
    }
    request_sound(rdram, sound::back);
    return r;
}

// The next side key from row r in direction d (+1 or -1) that no flag bit passes over; r itself
// when all six are.
std::int32_t next_key(const std::uint8_t* rdram, std::int32_t r, std::int32_t d) {
    // The loop is bounded by the number of keys. After that many steps r has come round to its
    // starting value, so the search ends even when every key is flagged.
    for (std::int32_t tries = 0; tries < ve::side_keys; ++tries) {
        // Adding ve::side_keys first keeps the remainder from going negative: up from key 0 gives
        // (0 - 1 + 6) % 6 = 5.
        r = (r + d + ve::side_keys) % ve::side_keys;
        if (!key_flagged(rdram, r)) {
            break;
        }
    }
    return r;
}

// True when the day part's cursor stands past the month's last day.
bool past_last_day(const std::uint8_t* rdram, std::uint16_t mode, std::int32_t row, std::int32_t column) {
    // Days are laid out seven to a row from zero-based cells, so a cell's day is 7 * row + column
    // + 1. In a 31-day month row 4, column 2 is day 31, and column 3 would be day 32, which counts
    // as past the end. Part 2 is the day; the year and month grids are not tested.
    return mode == ve::mode::date && word(rdram, ve::part) == 2 && row < ve::visible_rows &&
           7 * row + column + 1 > static_cast<std::int16_t>(node_u16(rdram, grid_node(rdram), ve::grid::days));
}
std::int32_t last_day_column(const std::uint8_t* rdram) {
    // The column of the last day in its own row: 31 days give 30 % 7 = 2, and 28 days give 27 % 7
    // = 6.
    return (static_cast<std::int16_t>(node_u16(rdram, grid_node(rdram), ve::grid::days)) - 1) % 7;
}

// The four cursor directions in the grid, from the repeat bits. True when one of them matched.
bool move_in_grid(std::uint8_t* rdram, std::uint16_t repeat, std::uint16_t mode) {
    // Works on local copies and writes row, column and scroll back together at the end. The
    // directions are tested in the order up, down, left, right, so two held at once move the
    // cursor along one axis only. A return of false lets the caller go on to the buttons.
    std::int32_t row = word(rdram, ve::row);
    std::int32_t column = word(rdram, ve::column);
    const std::int32_t columns = word(rdram, ve::grid_columns);
    const std::int32_t rows = word(rdram, ve::grid_rows);
    std::int32_t scroll = grid_scroll(rdram);
    if ((repeat & button::d_up) != 0) {
        request_sound(rdram, sound_grid);
        --row;
        // The measure grid keeps whole values in the rows up to 3 and the fraction in row 5, and
        // row 4 is passed over in both directions. Mode 3 passes over row 2 the same way.
        if (mode == ve::mode::measure && row == 4) {
            row = 3;
        } else if (mode == 3 && row == 2) {
            row = 1;
        } else if (row < 0) {
            row = rows - 1;
            // In a grid taller than the window, going up from the top row scrolls by one and
            // leaves the cursor on row 0. Only at scroll 0 does it wrap, to the last window of
            // rows with the cursor on row 5, the bottom one.
            if (rows > ve::visible_rows) {
                if (scroll == 0) {
                    scroll = rows - ve::visible_rows;
                    row = 5;
                } else {
                    --scroll;
                    row = 0;
                }
            }
        }
    } else if ((repeat & button::d_down) != 0) {
        request_sound(rdram, sound_grid);
        ++row;
        if (past_last_day(rdram, mode, row, column)) {
            column = last_day_column(rdram);
        }
        if (mode == ve::mode::measure && row == 4) {
            row = 5;
        } else if (mode == 3 && row == 2) {
            // A grid shorter than the window wraps at its own last row: with 2 rows, down from row
            // 1 gives row 0.
            row = 3;
        } else if (rows < ve::visible_rows && row >= rows) {
            row = 0;
        } else if (row > 5) {
            row = 0;
            // The mirror of the upward case: below the bottom row the grid scrolls by one and the
            // cursor stays on row 5, until the last window is reached and both scroll and row
            // return to 0.
            if (rows > ve::visible_rows) {
                if (scroll < rows - ve::visible_rows) {
                    ++scroll;
                    row = 5;
                } else {
                    scroll = 0;
                }
            }
        }
    } else if ((repeat & button::d_left) != 0) {
        if (--column < 0) {
            // A column equal to the column count lies one past the grid. func_8015D8C4 reads that
            // value as a move into the side column, so both left from column 0 and right from the
            // last column lead there.
            column = columns;
        }
        request_sound(rdram, sound_grid);
        // In the day grid's last row, left from column 0 does not reach the side keys. With 31
        // days, row 4 and column 7 would be day 36, so the cursor goes to column 2, the last day;
        // right from there returns to column 0.
        if (past_last_day(rdram, mode, row, column)) {
            column = last_day_column(rdram);
        }
    } else if ((repeat & button::d_right) != 0) {
        if (++column > columns) {
            column = 0;
        }
        request_sound(rdram, sound_grid);
        if (past_last_day(rdram, mode, row, column)) {
            column = 0;
        }
    } else {
        return false;
    }
    set_word(rdram, ve::row, row);
    set_word(rdram, ve::column, column);
    set_scroll(rdram, scroll);
    return true;
}

// The measure grid's switch between the whole part and the fraction row.
void toggle_measure(std::uint8_t* rdram) {
    // The part is 0 for the whole value and 1 for the fraction, and the cursor is put on the cell
    // of the value already chosen. Whole values lie six to a row, so 20 goes to row 3, column 2.
    // The fraction word holds tens, so 50 goes to column 5 of row 5.
    const std::int32_t p = word(rdram, ve::part) ^ 1;
    set_word(rdram, ve::part, p);
    if (p == 0) {
        const std::int32_t whole = word(rdram, ve::year);
        set_word(rdram, ve::column, whole % 6);
        set_word(rdram, ve::row, whole / 6);
    } else {
        set_word(rdram, ve::row, 5);
        set_word(rdram, ve::column, word(rdram, ve::month) / 10);
    }
}

// B in a text grid: deletes the character before the cursor at the end of the text, else the one
// under it.
void delete_character(std::uint8_t* rdram, GuestContext* ctx) {
    if (!working_empty(rdram)) {
        call(rdram, ctx, func_800094BC, ve::working_text, ve::text_cache_style);
        std::int32_t c = text_cursor(rdram);
        // A zero byte under the cursor means it stands behind the last character, so the cursor
        // steps back two bytes and that character is cleared. In a text that fills all its
        // positions the cursor rests on the last character, and the other branch removes it
        // without moving the cursor.
        if (lbu(rdram, text_at(c)) == 0) {
            c = c >= 2 ? c - 2 : 0;
            sb(rdram, text_at(c), 0);
            sb(rdram, text_at(c + 1), 0);
            set_word(rdram, ve::part, c);
        } else {
            // Moves the rest of the text one character left and stops once the terminator has been
            // moved too. With three characters and c = 2, the third goes to offset 2 and the zero
            // to offset 4. The bound i + 3 keeps the reads inside the working text.
            for (std::uint32_t i = u32(c); i + 3 < ve::text_bytes; i += 2) {
                const std::uint8_t first = lbu(rdram, ve::working_text + i + 2);
                sb(rdram, ve::working_text + i, first);
                sb(rdram, ve::working_text + i + 1, lbu(rdram, ve::working_text + i + 3));
                if (first == 0) {
                    break;
                }
            }
        }
    }
    request_sound(rdram, sound::back);
}

// C-right in a text grid: a blank inserted at the cursor; the character at the last position is
// lost.
void insert_blank(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t m = text_limit(rdram);
    const std::int32_t c = text_cursor(rdram);
    call(rdram, ctx, func_800094BC, ve::working_text, ve::text_cache_style);
    // Runs from the end towards the cursor so that each character is read before it is
    // overwritten. With m = 12 and c = 4, offset 8 goes to 10, 6 to 8 and 4 to 6, which frees
    // offset 4 for the blank.
    for (std::int32_t i = m - 2; i > c; i -= 2) {
        sb(rdram, text_at(i), lbu(rdram, text_at(i - 2)));
        sb(rdram, text_at(i + 1), lbu(rdram, text_at(i - 1)));
    }
    // At the last position nothing is shifted: the blank replaces the character there, and the
    // cursor stays.
    const std::int32_t at = c >= m - 2 ? m - 2 : c;
    sb(rdram, text_at(at), lbu(rdram, ve::blank_char));
    sb(rdram, text_at(at + 1), lbu(rdram, ve::blank_char + 1));
    request_sound(rdram, sound_pick);
    if (c < m - 2 && lbu(rdram, text_at(c)) != 0) {
        set_word(rdram, ve::part, c + 2);
    }
}

// The first step of C-down and C-up on a kanji page: the page of the reading under the cursor.
void page_of_cursor(std::uint8_t* rdram, GuestContext* ctx) {
    // A kanji page scrolls freely, so the cursor can stand on a row of another reading than the
    // one the kind names. Taking the kind from that row makes the page turn start from what the
    // cursor is on. The reading counts from 1, so reading 1 gives kind 0x7C80.
    if ((grid_kind_of(rdram) & ve::grid_kind::kanji_bit) != 0) {
        const std::uint32_t r = call(rdram, ctx, func_80127A94, u32(grid_scroll(rdram) + word(rdram, ve::row)));
        set_grid_kind(rdram, static_cast<std::uint16_t>(0x7C7Fu + r));
    }
}

void turn_page(std::uint8_t* rdram, GuestContext* ctx, bool forward) {
    page_of_cursor(rdram, ctx);
    request_sound(rdram, sound::member_step);
    std::uint16_t kind = grid_kind_of(rdram);
    // A number grid keeps its kind, and only its scroll moves, six rows at a time; backward from
    // scroll 4 it stops at 0.
    if ((kind & ve::grid_kind::number_bit) != 0) {
        const std::int32_t scroll = grid_scroll(rdram);
        if (forward) {
            const std::int32_t most = word(rdram, ve::grid_rows) - ve::visible_rows;
            set_scroll(rdram, scroll + 6 > most ? most : scroll + 6);
        } else {
            set_scroll(rdram, scroll - 6 < 0 ? 0 : scroll - 6);
        }
        request_sound(rdram, sound::value);
        return;
    }
    // The pages form one ring: the character pages, then the kanji pages, then the first character
    // page again. The two ranges of kinds do not adjoin, so each direction has to bridge the gap
    // between them as well as close the ring.
    if (forward) {
        ++kind;
        if ((kind & ve::grid_kind::kanji_bit) == 0) {
            if (kind > ve::grid_kind::last_characters) {
                kind = ve::grid_kind::kanji;
            }
        } else if (kind > ve::grid_kind::last_kanji) {
            kind = ve::grid_kind::characters;
        }
    } else {
        --kind;
        if (kind < ve::grid_kind::characters) {
            kind = ve::grid_kind::last_kanji;
        } else if (kind == ve::grid_kind::kanji - 1) {
            kind = ve::grid_kind::last_characters;
        }
    }
    set_grid_kind(rdram, kind);
    if ((kind & ve::grid_kind::kanji_bit) != 0) {
        set_word(rdram, ve::row, 0);
        set_word(rdram, ve::column, 0);
    }
    // For a kanji page this 0 is only a starting value. When the low byte of the kind has changed
    // over the frame, func_8015D8C4 replaces it with the page's own first row.
    set_scroll(rdram, 0);
}

// C-left: from a kanji row to its reading's cell on the first character page, from a reading's
// cell to its kanji page.
void jump_reading(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint16_t kind = grid_kind_of(rdram);
    if ((kind & ve::grid_kind::number_bit) != 0) {
        to_confirm(rdram);
        request_sound(rdram, sound::value);
    } else if ((kind & ve::grid_kind::kanji_bit) != 0) {
        const std::int32_t r = s32(call(rdram, ctx, func_80127A94, u32(grid_scroll(rdram) + word(rdram, ve::row))));
        // Turns the reading, counted from 1, into a cell number of the character page, where cells
        // 36 and 38 are passed over. Readings 36, 37 and 38 thus give cells 35, 37 and 39, and
        // later ones stay two ahead.
        std::int32_t w = r - 1;
        if (w == 36) {
            w = 37;
        } else if (w >= 37) {
            w += 2;
        }
        request_sound(rdram, sound::member_step);
        // The cells run five to a row through six rows, and every 30 cells start a new block five
        // columns further right. Cell 37 gives column 2 + 5 = 7 and row 7 % 6 = 1.
        set_word(rdram, ve::column, w % 5 + 5 * (w / 30));
        set_word(rdram, ve::row, (w / 5) % 6);
        set_grid_kind(rdram, ve::grid_kind::characters);
        set_scroll(rdram, 0);
    } else if (kind != ve::grid_kind::last_characters) {
        // Here cells are counted straight across all 15 columns, so row 1, column 7 is cell 22.
        // This is the index of the page table, not the block order used above.
        const std::int32_t cell = 15 * word(rdram, ve::row) + word(rdram, ve::column);
        if (cell < 0 || u32(cell) >= ve::kanji_cells) {
            return;
        }
        // The table byte is signed: a negative entry marks a cell without a kanji page, and the
        // press then does nothing, not even a sound.
        const std::int8_t p = static_cast<std::int8_t>(lbu(rdram, ve::kanji_page_by_cell + u32(cell)));
        if (p >= 0) {
            set_grid_kind(rdram, static_cast<std::uint16_t>(ve::grid_kind::kanji + p));
            set_word(rdram, ve::row, 0);
            set_word(rdram, ve::column, 0);
            request_sound(rdram, sound::member_step);
        }
    }
}

// The pressed buttons in the grid, first match.
void press_in_grid(std::uint8_t* rdram, GuestContext* ctx, std::uint16_t pressed, std::uint16_t mode) {
    // In date and measure modes ve::part holds the chosen part and not a text offset, so B and
    // C-right must not reach the text edits from a number grid. There they lead to the confirm key
    // instead.
    const bool numbers = (grid_kind_of(rdram) & ve::grid_kind::number_bit) != 0;
    if ((pressed & button::a) != 0) {
        if (mode == ve::mode::measure) {
            call(rdram, ctx, func_8015CAEC);
        } else if (mode == ve::mode::date) {
            call(rdram, ctx, func_8015C89C);
        } else if (mode == ve::mode::text) {
            call(rdram, ctx, func_8015CC98);
        }
        request_sound(rdram, sound_pick);
    } else if ((pressed & button::b) != 0) {
        if (numbers) {
            to_confirm(rdram);
            request_sound(rdram, sound::cursor);
        } else {
            delete_character(rdram, ctx);
        }
    } else if ((pressed & button::c_right) != 0) {
        if (numbers) {
            to_confirm(rdram);
            request_sound(rdram, sound::cursor);
        } else {
            insert_blank(rdram, ctx);
        }
    } else if ((pressed & (button::r | button::l)) != 0) {
        const bool right = (pressed & button::r) != 0;
        if (mode == ve::mode::date) {
            // The three date parts form a ring: right from 2 gives 0, and left from 0 gives 2.
            // func_8015C65C is called after ve::part is set, as in the opening and for the side
            // keys.
            const std::int32_t p = word(rdram, ve::part) + (right ? 1 : -1);
            set_word(rdram, ve::part, p > 2 ? 0 : (p < 0 ? 2 : p));
            call(rdram, ctx, func_8015C65C);
            request_sound(rdram, sound::member_step);
        } else if (mode == ve::mode::measure) {
            toggle_measure(rdram);
            request_sound(rdram, sound::member_step);
        } else {
            const std::int32_t c = text_cursor(rdram);
            // Right needs a character under the cursor, so the cursor can reach the end of the
            // text but not go beyond it. Otherwise a later pick could leave a zero byte in the
            // middle, and the text would end there.
            if (right && c < text_limit(rdram) - 2 && lbu(rdram, text_at(c)) != 0) {
                set_word(rdram, ve::part, c + 2);
                request_sound(rdram, sound::back);
            } else if (!right && c != 0) {
                set_word(rdram, ve::part, c - 2);
                request_sound(rdram, sound::back);
            }
        }
    } else if ((pressed & button::c_down) != 0) {
        turn_page(rdram, ctx, true);
    } else if ((pressed & button::c_up) != 0) {
        turn_page(rdram, ctx, false);
    } else if ((pressed & button::c_left) != 0) {
        jump_reading(rdram, ctx);
    } else if ((pressed & button::start) != 0) {
        to_confirm(rdram);
        request_sound(rdram, sound::cursor);
    }
}

} // namespace

// Writes the grid character under the cursor into the working text at the text cursor and moves
// the cursor on, short of the item's last position. Text mode only. No arguments, no result.
void func_8015CC98(std::uint8_t* rdram, GuestContext* ctx) {
    // The mode has to be checked first, because only in text mode is ve::part a byte offset into
    // the working text.
    if (editor_mode(rdram) != ve::mode::text) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    const std::uint16_t kind = grid_kind_of(rdram);
    const std::uint32_t t = call(rdram, ctx, func_80127E84, kind, grid_scroll(rdram));
    if (t == 0) {
        return;
    }
    const std::uint32_t cell = grid_cell(rdram, t, kind);
    if (cell == 0 || !readable(cell, 2)) {
        return;
    }
    call(rdram, ctx, func_800094BC, ve::working_text, ve::text_cache_style);
    const std::int32_t c = text_cursor(rdram);
    sb(rdram, text_at(c), lbu(rdram, cell));
    sb(rdram, text_at(c + 1), lbu(rdram, cell + 1));
    // At the last position the cursor stays where it is, so a further pick overwrites that
    // character instead of running past the item's length.
    if (c < text_limit(rdram) - 2) {
        set_word(rdram, ve::part, c + 2);
    }
}

// The cursor in the side column (a0 = the current screen id): moves between the keys and back
// into the grid, and runs a key's action. v0 = a0, or the action's result.
void func_8015D400(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t a0 = s32(reg32(ctx->r4));
    StackFrame frame(ctx, 0x20);
    std::int32_t result = a0;
    std::int32_t row = word(rdram, ve::row);
    // The focus follows ve::row as it was on entry. A key chosen further down gets the focus on
    // the next pass through here.
    set_focus(rdram, row);
    const std::uint16_t repeat = lhu(rdram, pad_repeat);
    const std::uint16_t pressed = lhu(rdram, pad_pressed);
    const std::uint16_t mode = editor_mode(rdram);
    if ((repeat & button::d_up) != 0) {
        // A row outside the six keys is replaced by an end key, so the search starts in range: up
        // then tries key 5 first, and down tries key 0.
        set_word(rdram, ve::row, next_key(rdram, row < 0 || row >= ve::side_keys ? 0 : row, -1));
        request_sound(rdram, sound::cursor);
    } else if ((repeat & button::d_down) != 0) {
        set_word(rdram, ve::row, next_key(rdram, row < 0 || row >= ve::side_keys ? 5 : row, +1));
        request_sound(rdram, sound::cursor);
    } else if ((repeat & button::d_left) != 0) {
        // Left enters the grid at its last column and right at its first, so the side column acts
        // as one more column of a ring. ve::row keeps the key number, which the caller then fits
        // to the grid's rows.
        set_word(rdram, ve::column, word(rdram, ve::grid_columns) - 1);
        request_sound(rdram, sound_grid);
    } else if ((repeat & button::d_right) != 0) {
        set_word(rdram, ve::column, 0);
        // A runs whichever key the cursor is on. B runs only the cancel key, and Start only the
        // confirm key when B is not pressed with it; elsewhere these two just move the cursor, in
        // the last branch.
        request_sound(rdram, sound_grid);
    } else if ((pressed & button::a) != 0 || ((pressed & button::b) != 0 && row == ve::key::cancel) ||
               ((pressed & (button::b | button::start)) == button::start && row == ve::key::confirm)) {
        if (row == ve::key::confirm) {
            result = s32(call(rdram, ctx, func_8015CDE8, u32(a0)));
        } else if (row == ve::key::cancel) {
            result = cancel(rdram, ctx);
        } else if (row >= 0 && row <= 2) {
            // Keys 0 to 2 choose a character page in text mode and a part of the value in the
            // other modes. The cursor stays in the side column either way.
            if (mode == ve::mode::text) {
                set_grid_kind(rdram, static_cast<std::uint16_t>(ve::grid_kind::characters + row));
            } else {
                set_word(rdram, ve::part, row);
                call(rdram, ctx, func_8015C65C);
            }
            request_sound(rdram, sound::member_step);
        } else if (row == 3) {
            set_grid_kind(rdram, ve::grid_kind::kanji);
            request_sound(rdram, sound::member_step);
        }
    } else if ((pressed & (button::b | button::start)) != 0) {
        // B heads for cancel and Start for confirm, and each falls back to the other key when its
        // own is flagged. For the part's name the opening switches cancel off, so B goes to
        // confirm if that key is free.
        const bool b = (pressed & button::b) != 0;
        const std::int32_t first = b ? ve::key::cancel : ve::key::confirm;
        const std::int32_t second = b ? ve::key::confirm : ve::key::cancel;
        if (!key_flagged(rdram, first)) {
            set_word(rdram, ve::row, first);
            request_sound(rdram, sound_grid);
        } else if (!key_flagged(rdram, second)) {
            set_word(rdram, ve::row, second);
            request_sound(rdram, sound_grid);
        }
    }
    set_result32(ctx, u32(result));
}

// Screen step of screen 23. v0 = 23, or in the side column what its key answered.
void func_8015D8C4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    // The focus and the low byte of the grid's kind are kept from before the input, so that the
    // steps below can tell whether this frame changed them.
    const std::int16_t f0 = focus(rdram);
    const std::uint32_t grid = grid_node(rdram);
    const std::uint8_t k0 = node_u8(rdram, grid, node::variant);
    const std::uint16_t mode = editor_mode(rdram);
    std::int32_t result = s32(ve::screen_id);
    if (word(rdram, ve::column) == ve::side_column) {
        result = s32(call(rdram, ctx, func_8015D400, ve::screen_id));
        // The cursor has just entered the grid with a key number as its row. It is cut to the last
        // row, so key 5 beside a 2-row grid gives row 1, and the measure grid's skipped row 4
        // becomes 3.
        if (word(rdram, ve::column) < word(rdram, ve::grid_columns)) {
            const std::int32_t rows = word(rdram, ve::grid_rows);
            if (word(rdram, ve::row) >= rows) {
                set_word(rdram, ve::row, rows - 1);
            }
            if (mode == ve::mode::measure && word(rdram, ve::row) == 4) {
                set_word(rdram, ve::row, 3);
            }
        }
    } else {
        set_focus(rdram, ve::key::grid);
        if (!move_in_grid(rdram, lhu(rdram, pad_repeat), mode)) {
            press_in_grid(rdram, ctx, lhu(rdram, pad_pressed), mode);
        }
        // The cursor has stepped one past the last column, so it becomes a side column position.
        // The grid row is taken as the number of the key beside it, and a flagged key gives way to
        // the next free one below, wrapping round.
        if (word(rdram, ve::column) == word(rdram, ve::grid_columns)) {
            set_word(rdram, ve::column, ve::side_column);
            std::int32_t row = word(rdram, ve::row);
            row = row < 0 ? 5 : (row > 5 ? 0 : row);
            if (key_flagged(rdram, row)) {
                row = next_key(rdram, row, +1);
            }
            set_word(rdram, ve::row, row);
        } else if (mode == ve::mode::measure) {
            // In the measure grid the part follows the cursor: row 5 is the fraction, any other
            // row the whole value.
            set_word(rdram, ve::part, word(rdram, ve::row) == 5 ? 1 : 0);
        }
    }
    const std::uint16_t kind = node_u16(rdram, grid, node::kind);
    if ((kind & 0xFFu) != k0) {
        // The grid size has to be set before the scroll is worked out, since grid_rows still
        // belongs to the old page until this call.
        call(rdram, ctx, func_8015BFC0, grid);
        if ((kind & ve::grid_kind::kanji_bit) != 0) {
            std::int32_t scroll = s32(call(rdram, ctx, func_801279F8, kind & 0x7Fu)) & 0xFFFF;
            const std::int32_t most = word(rdram, ve::grid_rows) - ve::visible_rows;
            // A page that starts near the end of the list cannot be scrolled to the top of the
            // window. The scroll stops at its limit and the cursor moves down by the difference:
            // start row 100 with a limit of 97 gives scroll 97 and row 3.
            if (scroll >= most) {
                set_word(rdram, ve::row, scroll - most);
                scroll = most;
            }
            set_scroll(rdram, scroll);
        }
    }
    if (focus(rdram) != f0) {
        const std::uint32_t n = editor_node(rdram, focus(rdram));
        set_motion_style(rdram, n, ve::focus_style);
        // Replaces bits 4 to 7 of the flags with 0x90 and keeps the rest. This happens only when
        // the focus has changed, not on every frame.
        set_node_u16(rdram, n, node::flags,
                     static_cast<std::uint16_t>((node_u16(rdram, n, node::flags) & 0xFF0Fu) | 0x90u));
    }
    if (mode == ve::mode::text) {
        const std::uint32_t confirm = editor_node(rdram, ve::key::confirm);
        const bool empty = working_empty(rdram);
        // The row's name is the one text that may be stored empty, so its confirm key is never
        // dimmed; its kind changes between 0x673 for empty and 0x672 instead. For the other texts
        // an empty one dims the key and moves the focus off it to cancel.
        if (current_item(rdram) == ve::code::row_name) {
            set_node_flags(rdram, confirm, 0, node::half_alpha);
            set_node_u16(rdram, confirm, node::kind, empty ? 0x673 : 0x672);
        } else if (empty) {
            set_node_flags(rdram, confirm, node::half_alpha, 0);
            if (focus(rdram) == ve::key::confirm) {
                set_focus(rdram, ve::key::cancel);
            }
        } else {
            set_node_flags(rdram, confirm, 0, node::half_alpha);
        }
    }
    set_result32(ctx, u32(result));
}
