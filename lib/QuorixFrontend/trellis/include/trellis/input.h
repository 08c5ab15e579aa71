// Key identifiers and key modifiers the context's input processing takes. The numbering is fixed: the UI
// framework stores and compares these numbers (Return 72, Escape 81, the arrows 90-93, F1-F24 107-130).
#pragma once

namespace trellis::Input {

enum KeyIdentifier : int {
    KI_UNKNOWN = 0,
    KI_SPACE = 1,
    KI_0 = 2, KI_1, KI_2, KI_3, KI_4, KI_5, KI_6, KI_7, KI_8, KI_9,
    KI_A = 12, KI_B, KI_C, KI_D, KI_E, KI_F, KI_G, KI_H, KI_I, KI_J, KI_K, KI_L, KI_M,
    KI_N, KI_O, KI_P, KI_Q, KI_R, KI_S, KI_T, KI_U, KI_V, KI_W, KI_X, KI_Y, KI_Z,
    KI_OEM_1 = 38,  // ;
    KI_OEM_PLUS,    // =
    KI_OEM_COMMA,   // ,
    KI_OEM_MINUS,   // -
    KI_OEM_PERIOD,  // .
    KI_OEM_2,       // /
    KI_OEM_3,       // `
    KI_OEM_4,       // [
    KI_OEM_5,       // backslash
    KI_OEM_6,       // ]
    KI_OEM_7,       // '
    KI_OEM_8,
    KI_OEM_102,
    KI_NUMPAD0 = 51, KI_NUMPAD1, KI_NUMPAD2, KI_NUMPAD3, KI_NUMPAD4, KI_NUMPAD5, KI_NUMPAD6, KI_NUMPAD7,
    KI_NUMPAD8, KI_NUMPAD9,
    KI_NUMPADENTER = 61,
    KI_MULTIPLY, KI_ADD, KI_SEPARATOR, KI_SUBTRACT, KI_DECIMAL, KI_DIVIDE,
    KI_OEM_NEC_EQUAL = 68,
    KI_BACK = 69,
    KI_TAB = 70,
    KI_CLEAR = 71,
    KI_RETURN = 72,
    KI_PAUSE = 73,
    KI_CAPITAL = 74,
    KI_KANA = 75, KI_HANGUL = 76, KI_JUNJA = 77, KI_FINAL = 78, KI_HANJA = 79, KI_KANJI = 80,
    KI_ESCAPE = 81,
    KI_CONVERT = 82, KI_NONCONVERT = 83, KI_ACCEPT = 84, KI_MODECHANGE = 85,
    KI_PRIOR = 86, // page up
    KI_NEXT = 87,  // page down
    KI_END = 88,
    KI_HOME = 89,
    KI_LEFT = 90, KI_UP = 91, KI_RIGHT = 92, KI_DOWN = 93,
    KI_SELECT = 94, KI_PRINT = 95, KI_EXECUTE = 96, KI_SNAPSHOT = 97,
    KI_INSERT = 98, KI_DELETE = 99, KI_HELP = 100,
    KI_LWIN = 101, KI_RWIN = 102, KI_APPS = 103, KI_POWER = 104, KI_SLEEP = 105, KI_WAKE = 106,
    KI_F1 = 107, KI_F2, KI_F3, KI_F4, KI_F5, KI_F6, KI_F7, KI_F8, KI_F9, KI_F10, KI_F11, KI_F12,
    KI_F13, KI_F14, KI_F15, KI_F16, KI_F17, KI_F18, KI_F19, KI_F20, KI_F21, KI_F22, KI_F23, KI_F24,
    KI_NUMLOCK = 131,
    KI_SCROLL = 132,
    KI_LSHIFT = 133, KI_RSHIFT, KI_LCONTROL, KI_RCONTROL, KI_LMENU, KI_RMENU, // menu: alt
    KI_LMETA = 139, KI_RMETA,
};

static_assert(KI_F == 17 && KI_RETURN == 72 && KI_ESCAPE == 81 && KI_LEFT == 90 && KI_DOWN == 93);
static_assert(KI_F8 == 114 && KI_F15 == 121 && KI_F17 == 123 && KI_F24 == 130);

// Bits of the modifier state that goes with key and mouse input.
enum KeyModifier : int {
    KM_CTRL = 1 << 0,
    KM_SHIFT = 1 << 1,
    KM_ALT = 1 << 2,
    KM_META = 1 << 3,
    KM_CAPSLOCK = 1 << 4,
    KM_NUMLOCK = 1 << 5,
    KM_SCROLLLOCK = 1 << 6,
};

} // namespace trellis::Input
