// Game input texts and classes, and the display text of bindings.
#include "quorixinput/game_input.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using quorixinput::GameInput;
using quorixinput::InputField;

// Descriptions are checked by length only, so an edit to one of those texts that changes its size
// has to change the number here too.
TEST(GameInput, TextsOfInputsAndTheirLimits) {
    EXPECT_EQ(quorixinput::get_game_input_enum_name(GameInput::Y_AXIS_POS), "Y_AXIS_POS");
    EXPECT_EQ(quorixinput::get_game_input_enum_name(GameInput::TAB_RIGHT_MENU), "TAB_RIGHT_MENU");
    EXPECT_EQ(quorixinput::get_game_input_name(GameInput::DPAD_LEFT), "D-Pad Left");
    EXPECT_EQ(quorixinput::get_game_input_name(GameInput::ACCEPT_MENU), "Accept (Menu)");
    EXPECT_EQ(quorixinput::get_game_input_description(GameInput::START), "");
    EXPECT_EQ(quorixinput::get_game_input_description(GameInput::BACK_MENU).size(), 79u);
    EXPECT_EQ(quorixinput::get_game_input_description(GameInput::TAB_RIGHT_MENU).size(), 92u);

    // The inputs run from 0 to 23, so 24 is the first value past the end.
    const auto none = static_cast<GameInput>(24);
    // The braced list needs one common pointer type, so the three lookups must keep the same
    // signature.
    for (auto fn : {&quorixinput::get_game_input_enum_name, &quorixinput::get_game_input_name,
                    &quorixinput::get_game_input_description}) {
        // A plain try block is used because the message is compared as well as the exception type.
        try {
            fn(none);
            FAIL() << "no exception for input 24";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "invalid array<T, N> subscript");
        }
    }
}

TEST(GameInput, Classes) {
    for (std::uint32_t i = 0; i < 24; ++i) {
        const auto input = static_cast<GameInput>(i);
        EXPECT_FALSE(quorixinput::is_game_input_hidden(input));
        EXPECT_EQ(quorixinput::is_menu_input(input), i >= 18) << i;
        EXPECT_EQ(quorixinput::is_input_clearable(input), i != 18 && i != 19) << i;
    }
    // Past the end these two answer instead of throwing: the menu range stops at 23, and whatever
    // is not 18 or 19 counts as clearable.
    EXPECT_FALSE(quorixinput::is_menu_input(static_cast<GameInput>(24)));
    EXPECT_TRUE(quorixinput::is_input_clearable(static_cast<GameInput>(24)));
}

TEST(InputField, DisplayTexts) {
    struct Case {
        InputField field;
        const char* text;
    };
    // Each field is {type, id}. For type 4 the id is the axis number plus one, signed for
    // direction: -3 is axis 2 pushed negative, 0 names no axis and 7 lies past the six axes. Type
    // 3 holds SDL button numbers, 0 to 20, and type 1 SDL scancodes. Only the unbound {0, 0} gives
    // an empty text.
    const Case cases[] = {
        {{0, 0}, ""},          {{4, -3}, "\u21BD"},   {{4, 3}, "\u21C1"},    {{4, 6}, "\u2197"},   {{4, 0}, "UNKNOWN"},
        {{4, 7}, "UNKNOWN"},   {{3, 0}, "\u21A7"},    {{3, 20}, "\u21E7"},   {{3, 21}, "UNKNOWN"}, {{3, -1}, "UNKNOWN"},
        {{1, 225}, "L\u2429"}, {{1, 229}, "R\u2429"}, {{1, 224}, "UNKNOWN"}, {{1, 4}, "\uFF21"},   {{1, 39}, "\uFF10"},
        {{1, 58}, "\u2460"},   {{1, 104}, "F13"},     {{1, 115}, "F24"},     {{1, 82}, "\u23F6"},  {{2, 5}, "UNKNOWN"},
        {{9, 1}, "UNKNOWN"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.field.to_string(), c.text) << c.field.input_type << "/" << c.field.input_id;
    }
}

} // namespace
