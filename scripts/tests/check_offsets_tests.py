#!/usr/bin/env python3
"""Tests of scripts/check-offsets: small game trees written here, each with one fault planted, and
this checkout.

    python3 scripts/tests/check_offsets_tests.py [-v]
"""

import itertools
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CHECK = os.path.join(ROOT, 'scripts', 'check-offsets')
sys.path.insert(0, os.path.join(ROOT, 'scripts', 'lib'))
import cpp_text  # noqa: E402  (the shared reader of the checks)

HEADER = '''\
#pragma once
#include <cstdint>
namespace tvn2::play {
namespace slot_field {
inline constexpr std::uint32_t slot_number = 0x00; // s16
inline constexpr std::uint32_t state_flags = 0x5C; // u16
inline constexpr std::uint32_t turn_step = 0x288;  // s32 turn per frame
inline constexpr std::uint32_t move_index = 0x2E8;
inline constexpr std::uint32_t move_descriptor = 0x2F0;
} // namespace slot_field
namespace element_field {
inline constexpr std::uint32_t kind = 0x00;
} // namespace element_field
inline constexpr std::uint32_t slot_count = 0x4; // a count of the outer namespace, read as its field
} // namespace tvn2::play
'''

SOURCE = '''\
// A handler that reaches the slot through its names.
#include "tvn2/play/actor_records.h"
namespace sf = tvn2::play::slot_field;
namespace {
constexpr std::uint32_t saved_ra = 0x14; // the routine's own frame
constexpr std::uint32_t slot_limit = 0x4; // the value of a field under a name of its own
}
void step(const Frame& f, std::uint32_t d, std::uint32_t records, std::uint32_t n) {
    f.put32(f.a, sf::turn_step, 0);
    if (f.has16(f.a, sf::state_flags, 0x288)) { // 0x288 as bits, not an offset
        f.put16(d, 0x5C, 0);                   // d is no slot by any name here
    }
    const std::uint32_t row = records + 0x288 * n; // a stride
    // f.u16(f.a, 0x5C) in a comment
    (void)row;
}
'''

# The typed field templates, as tvn2/guest_record.h declares them; `Offset` converts a field to
# its offset.
GUEST_RECORD = '''\
#pragma once
#include <cstdint>
namespace tvn2 {
template <class Record, unsigned Width> struct Field {
    std::uint32_t offset;
};
template <class Record, unsigned Width> struct FieldArray {
    std::uint32_t offset;
};
template <class Base> struct Offset : Base {
    constexpr operator std::uint32_t() const { return this->offset; }
};
} // namespace tvn2
'''

# The slot record in typed fields that still convert to their offsets.
TYPED = '''\
#pragma once
#include "tvn2/guest_record.h"
namespace tvn2::play {
struct ActorSlot;
struct ActorControl;
template <unsigned Width> using SlotField = Offset<Field<ActorSlot, Width>>;
namespace slot_field {
inline constexpr SlotField<2> slot_number{0x00};
inline constexpr SlotField<2> state_flags{0x5C};
inline constexpr SlotField<4> turn_step{0x280 + 8}; // turn per frame
inline constexpr SlotField<4> target_heading{0x9C};
inline constexpr SlotField<2> move_index{0x2E8};
inline constexpr SlotField<4> move_descriptor{0x2F0};
inline constexpr SlotField<4> flags_word{state_flags}; // the state and move flags read as one word
} // namespace slot_field
namespace control_field {
inline constexpr Field<ActorControl, 2> held{0x28};
} // namespace control_field
} // namespace tvn2::play
'''

TREE = {
    'game/include/tvn2/play/actor_records.h': HEADER,
    'game/section5/actions/walk.cpp': SOURCE,
    'game/section5/actions/other.cpp': 'namespace {\nconstexpr std::uint32_t saved_ra = 0x14;\n}\n',
}


class CheckOffsets(unittest.TestCase):
    def tree(self, changes=None):
        files = dict(TREE)
        files.update(changes or {})
        root = tempfile.mkdtemp(prefix='check_offsets_')
        self.addCleanup(lambda: subprocess.run(['rm', '-rf', root], check=False))
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w', encoding='utf-8') as f:
                f.write(text)
        return root

    def run_check(self, root, *args):
        result = subprocess.run([sys.executable, CHECK, '--root', root, *args], capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr

    def assert_found(self, files, finding):
        """The check fails on the fixture tree changed by `files` and reports `finding`."""
        code, output = self.run_check(self.tree(files))
        self.assertEqual(code, 1, output)
        self.assertIn(finding, output)
        return output

    def test_a_tree_with_each_field_named_once_passes(self):
        code, output = self.run_check(self.tree())
        self.assertEqual(code, 0, output)
        self.assertEqual(output, 'check-offsets: 3 record namespaces read, none typed strictly; no field defined twice, '
                         'no record laid out twice, no alias naming another record, offset or width; 3 read for bare '
                         'offsets on their bases\n')

    def test_a_field_defined_again_in_a_source_is_found_where_it_is(self):
        root = self.tree({'game/section5/actions/walk.cpp': SOURCE.replace(
            'constexpr std::uint32_t slot_limit = 0x4;', 'constexpr std::uint32_t turn_step = 0x288, step_stop = 0x71;')})
        code, output = self.run_check(root)
        self.assertEqual(code, 1, output)
        self.assertIn('game/section5/actions/walk.cpp:6: turn_step = 0x288 is defined again; '
                      'it is at game/include/tvn2/play/actor_records.h:7', output)
        self.assertEqual(output.count('defined again'), 1, output)

    def test_two_sources_defining_the_same_field_are_each_found(self):
        extra = 'namespace {\nconstexpr std::uint32_t flags68 = 0x68;\n}\n'
        root = self.tree({'game/section5/a.cpp': extra, 'game/section3/b.cpp': extra})
        code, output = self.run_check(root)
        self.assertEqual(code, 1, output)
        self.assertIn('game/section5/a.cpp:2: flags68 = 0x68 is defined again; it is at game/section3/b.cpp:2', output)
        self.assertIn('game/section3/b.cpp:2: flags68 = 0x68 is defined again; it is at game/section5/a.cpp:2', output)

    def test_a_record_namespace_written_out_in_two_headers_is_found_in_the_later(self):
        # The same qualified namespace opened in the other form: nested in one header, `a::b` in the other.
        qualified = ('#pragma once\nnamespace tvn2::play::slot_field {\n'
                     'inline constexpr std::uint32_t turn_step = 0x288;\n}\n')
        self.assert_found({'game/include/tvn2/zz_play.h': qualified},
                          'game/include/tvn2/zz_play.h:3: turn_step = 0x288 is defined again; '
                          'it is at game/include/tvn2/play/actor_records.h:7')
        # Two records each with a field `kind` at 0, in namespaces of different qualified names (the same
        # last name among them), do not clash.
        for other in ['namespace tvn2 {\nnamespace scene_field {',
                      'namespace tvn2::scene {\nnamespace element_field {']:
            with self.subTest(other):
                text = '#pragma once\n' + other + '\ninline constexpr std::uint32_t kind = 0x00;\n}\n}\n'
                code, output = self.run_check(self.tree({'game/include/tvn2/scene.h': text}))
                self.assertEqual(code, 0, output)

    def test_a_record_laid_out_again_under_another_namespace_name_is_found(self):
        pad = textwrap.dedent('''\
            #pragma once
            namespace tvn2::controllers {
            namespace pad {                                     // PadState, 12 bytes
            inline constexpr std::uint32_t status_entry = 0x0u;
            inline constexpr std::uint32_t held = 0x4u;
            inline constexpr std::uint32_t pressed = 0x6u;
            inline constexpr std::uint32_t released = 0x8u;
            inline constexpr std::uint32_t size = 12u;
            } // namespace pad
            } // namespace tvn2::controllers
            ''')
        copy = 'namespace tvn2::frontend {\nnamespace pad_copy_field {\nFIELDS} // namespace pad_copy_field\n}\n'
        field = 'inline constexpr std::uint32_t {} = {};\n'

        def fields(*pairs):
            return ''.join(field.format(*p) for p in pairs)
        found = [
            # One field renamed: three agree, one differs.
            (fields(('status_entry', '0x0u'), ('held', '0x4u'), ('pressed', '0x6u'), ('fire', '0x8u')),
             'game/include/tvn2/zz_frontend.h:3: tvn2::frontend::pad_copy_field lays out tvn2::controllers::pad again '
             '(game/include/tvn2/controllers.h:4): 3 fields of the same names and offsets '
             '(status_entry = 0x0, held = 0x4, pressed = 0x6)'),
            # A bit set: values past the offsets' range are no fields, the ones below it count.
            (fields(('held', '4'), ('pressed', '6'), ('released', '8'), ('a', '0x8000u')),
             'tvn2::frontend::pad_copy_field lays out tvn2::controllers::pad again'),
            # Under a comment naming the same record, one field of the same name and offset is a copy.
            (fields(('held', '0x4u'), ('kept', '0x2u')),
             'game/include/tvn2/zz_frontend.h:3: held = 0x4 is defined again; '
             'it is at game/include/tvn2/controllers.h:5'),
        ]
        for i, (body, message) in enumerate(found):
            with self.subTest(message):
                text = copy.replace('FIELDS', body)
                if i == 2:
                    text = text.replace('namespace pad_copy_field {',
                                        'namespace pad_copy_field { // PadState as the menus read it')
                self.assert_found({'game/include/tvn2/controllers.h': pad, 'game/include/tvn2/zz_frontend.h': text},
                                  message)
        passed = [
            # Three fields alike in an unrelated record, which differs in as many: other words at +0 and
            # +0xC, its size elsewhere.
            fields(('keys', '0x0u'), ('held', '0x4u'), ('pressed', '0x6u'), ('released', '0x8u'), ('frame', '0xCu'),
                   ('size', '28u')),
            # A common head of two records whose other fields lie elsewhere (`size` and `released` moved).
            fields(('status_entry', '0x0u'), ('held', '0x4u'), ('pressed', '0x6u'), ('released', '0xCu'),
                   ('size', '16u')),
            # Aliases of the record's fields under the subject's own names, and two fields in common.
            fields(('status_entry', 'tvn2::controllers::pad::status_entry'), ('held', 'controllers::pad::held'),
                   ('pressed', '0x6u'), ('released', '0x8u')).replace('pressed', 'pressed_now', 1),
            # The same record comment with no field of the same name and offset: its other words.
            fields(('menu_step', '0x9u')),
        ]
        for i, body in enumerate(passed):
            with self.subTest(body):
                text = copy.replace('FIELDS', body)
                if i == 3:
                    text = text.replace('namespace pad_copy_field {', 'namespace pad_copy_field { // PadState')
                code, output = self.run_check(self.tree({'game/include/tvn2/controllers.h': pad,
                                                         'game/include/tvn2/zz_frontend.h': text}))
                self.assertEqual(code, 0, output)

    def test_a_field_written_bare_on_a_base_reached_by_name_is_found(self):
        cases = [
            ('f.put32(f.a, sf::turn_step, 0);', 'f.put32(f.a, sf::turn_step, 0);\n    f.put32(f.a, 0x288, 1);', 10,
             'f.a + 0x288'),
            ('f.put32(f.a, sf::turn_step, 0);', 'f.put32(f.a, sf::turn_step, 0);\n    sw(rdram, f.a + 0x5C, 1);', 10,
             'f.a + 0x5C'),
        ]
        for old, new, line, what in cases:
            with self.subTest(what):
                self.assert_found({'game/section5/actions/walk.cpp': SOURCE.replace(old, new)},
                                  f'game/section5/actions/walk.cpp:{line}: {what} is written bare; the record header '
                                  'names it (tvn2::play::slot_field::')

    def test_findings_under_a_skipped_path_are_counted_but_do_not_fail(self):
        extra = 'namespace {\nconstexpr std::uint32_t turn_step = 0x288;\n}\n'
        root = self.tree({'game/section4/menu.cpp': extra})
        code, output = self.run_check(root, '--skip', 'game/section4')
        self.assertEqual(code, 0, output)
        self.assertIn('(1 more outside the paths checked)', output)
        code, output = self.run_check(root, 'game/section4/')
        self.assertEqual(code, 1, output)
        self.assertIn('game/section4/menu.cpp:2: turn_step = 0x288 is defined again', output)
        code, output = self.run_check(root, 'game/section5')
        self.assertEqual(code, 0, output)

    def test_a_field_copied_in_any_form_of_constant_is_found(self):
        cases = [
            'constexpr int turn_step = 648;',
            'constexpr auto turn_step = 0x288u;',
            'static constexpr std::size_t turn_step = 0x288;',
            "constexpr unsigned long turn_step = 0b10'1000'1000UL;",
            'constexpr std::uint32_t turn_step = 0x280 + 8;',
            'constexpr std::uint32_t turn_step = (sf::state_flags + 0x22C) & 0xFFF;',
            'enum Field : std::uint32_t { turn_step = 0x288 };',
            'enum { grip = 0x287, turn_step };',
        ]
        for form in cases:
            with self.subTest(form):
                self.assert_found({'game/section5/actions/walk.cpp': SOURCE.replace(
                    'constexpr std::uint32_t slot_limit = 0x4; // the value of a field under a name of its own', form)},
                    'game/section5/actions/walk.cpp:6: turn_step = 0x288 is defined again; '
                    'it is at game/include/tvn2/play/actor_records.h:7')
        # Enumerators before the first given value, and values the check cannot work out, are none.
        for form in ['enum class Step { idle, turn_step };', 'constexpr std::uint32_t turn_step = width(0x288);']:
            with self.subTest(form):
                root = self.tree({'game/section5/actions/walk.cpp': SOURCE.replace(
                    'constexpr std::uint32_t slot_limit = 0x4; // the value of a field under a name of its own', form)})
                code, output = self.run_check(root)
                self.assertEqual(code, 0, output)

    def typed(self, strict=False):
        """The files of a tree whose slot fields are typed: converting to integers, or strictly."""
        guest = GUEST_RECORD
        if strict:
            guest = guest.replace('    constexpr operator std::uint32_t() const { return this->offset; }\n', '')
        return {'game/include/tvn2/guest_record.h': guest, 'game/include/tvn2/play/actor_records.h': TYPED}

    def test_typed_fields_are_read_as_their_offsets(self):
        header = self.typed()
        code, output = self.run_check(self.tree(header))
        self.assertEqual(code, 0, output)
        self.assertIn('2 record namespaces read, 1 typed strictly (the fields of ActorControl); each of the 2 typed '
                      'records laid out in its one field list', output)
        self.assertIn('1 read for bare offsets on their bases, the typed fields of ActorSlot among them (they still '
                      'convert to integers)', output)
        cases = [
            ('constexpr std::uint32_t slot_limit = 0x4;', 'constexpr std::uint32_t turn_step = 0x288;',
             'game/section5/actions/walk.cpp:6: turn_step = 0x288 is defined again'),
            ('f.put32(f.a, sf::turn_step, 0);', 'f.put32(f.a, sf::turn_step, 0);\n    sw(rdram, f.a + 0x5C, 1);',
             'game/section5/actions/walk.cpp:10: f.a + 0x5C is written bare'),
        ]
        for old, new, finding in cases:
            with self.subTest(finding):
                self.assert_found(dict(header, **{'game/section5/actions/walk.cpp': SOURCE.replace(old, new)}), finding)

    def test_a_record_typed_strictly_is_left_to_the_compiler_for_bare_offsets(self):
        # The bare number that fails while the slot's fields convert to integers passes once they do not,
        # whether the conversion goes or the alias names the field template itself.
        bare = {'game/section5/actions/walk.cpp': SOURCE.replace(
            'f.put32(f.a, sf::turn_step, 0);', 'f.put32(f.a, sf::turn_step, 0);\n    sw(rdram, f.a + 0x5C, 1);')}
        for files in [self.typed(strict=True), dict(self.typed(), **{
                'game/include/tvn2/play/actor_records.h': TYPED.replace('Offset<Field<ActorSlot, Width>>',
                                                                        'Field<ActorSlot, Width>')})]:
            with self.subTest(files['game/include/tvn2/guest_record.h'].count('operator')):
                code, output = self.run_check(self.tree(dict(files, **bare)))
                self.assertEqual(code, 0, output)
                self.assertIn('2 typed strictly (the fields of ActorControl and ActorSlot)', output)
                self.assertIn('0 read for bare offsets on their bases\n', output)
        # A field defined again is still found.
        self.assert_found(dict(self.typed(strict=True), **{'game/section5/actions/walk.cpp': SOURCE.replace(
            'constexpr std::uint32_t slot_limit = 0x4;', 'constexpr std::uint32_t turn_step = 0x288;')}),
            'game/section5/actions/walk.cpp:6: turn_step = 0x288 is defined again')

    def test_a_typed_record_is_given_its_offsets_only_in_its_field_list(self):
        outside = ("gives a field of ActorSlot its offset outside the record's field list (tvn2::play::slot_field, "
                   'game/include/tvn2/play/actor_records.h): name it there and alias it')
        grip = ('#pragma once\n#include "tvn2/play/actor_records.h"\nnamespace tvn2::play::grip {\nFIELDS'
                '} // namespace tvn2::play::grip\n')
        # Two slot words under new names in a new header, each a finding.
        output = self.assert_found(dict(self.typed(strict=True), **{'game/include/tvn2/play/grip.h': grip.replace(
            'FIELDS', 'inline constexpr Field<ActorSlot, 2> grip_move{0x2E8};\n'
                      'inline constexpr Field<ActorSlot, 4> grip_descriptor{0x2F0};\n')}),
            'game/include/tvn2/play/grip.h:4: tvn2::play::grip::grip_move ' + outside)
        self.assertIn('game/include/tvn2/play/grip.h:5: tvn2::play::grip::grip_descriptor ' + outside, output)
        found = [
            # A second namespace of the record's own header.
            {'game/include/tvn2/play/actor_records.h': TYPED.replace(
                '} // namespace tvn2::play', 'namespace grip {\ninline constexpr SlotField<2> word{0x2E8};\n}\n'
                                             '} // namespace tvn2::play')},
            # The record's namespace opened again in another header.
            {'game/include/tvn2/play/grip.h': grip.replace('tvn2::play::grip', 'tvn2::play::slot_field').replace(
                'FIELDS', 'inline constexpr Field<ActorSlot, 2> word{0x2E8};\n')},
            # A field worked out from another's offset, outside the field list.
            {'game/include/tvn2/play/grip.h': grip.replace(
                'FIELDS', 'inline constexpr Field<ActorSlot, 4> centre_z{slot_field::turn_step + 8};\n')},
        ]
        for files in found:
            with self.subTest(list(files)[0]):
                self.assert_found(dict(self.typed(), **files), outside)
        # Aliases of the record's fields under a subject's own words pass.
        code, output = self.run_check(self.tree(dict(self.typed(), **{'game/include/tvn2/play/grip.h': grip.replace(
            'FIELDS', 'inline constexpr Field<ActorSlot, 2> grip_move{slot_field::move_index};\n'
                      'inline constexpr auto grip_descriptor = slot_field::move_descriptor;\n')})))
        self.assertEqual(code, 0, output)

    def test_an_alias_names_the_record_offset_and_width_of_its_field(self):
        exchange = ('#pragma once\n#include "tvn2/play/actor_records.h"\nnamespace tvn2::play::exchange {\n'
                    'ENTRY\n} // namespace tvn2::play::exchange\n')
        path = 'game/include/tvn2/play/pair_exchanges.h'
        found = [
            ('inline constexpr Field<ActorSlot, 4> presses{slot_field::state_flags};',
             f'{path}:4: tvn2::play::exchange::presses is declared 4 bytes wide, and the field it names '
             '(tvn2::play::slot_field::state_flags, game/include/tvn2/play/actor_records.h:9) is 2'),
            ('inline constexpr Field<ActorControl, 2> presses{slot_field::state_flags};',
             f'{path}:4: tvn2::play::exchange::presses is declared a field of ActorControl, and the field it names '
             '(tvn2::play::slot_field::state_flags, game/include/tvn2/play/actor_records.h:9) is one of ActorSlot'),
            ('inline constexpr Field<ActorSlot, 4> target_heading{0xA0};',
             f'{path}:4: tvn2::play::exchange::target_heading is at 0xa0, and the field of its name in '
             'tvn2::play::slot_field is at 0x9c (game/include/tvn2/play/actor_records.h:11)'),
            ('inline constexpr Field<ActorSlot, 2> target_heading{0x9C};',
             f'{path}:4: tvn2::play::exchange::target_heading is 2 bytes wide, and the field of its name in '
             'tvn2::play::slot_field is 4 (game/include/tvn2/play/actor_records.h:11)'),
        ]
        for entry, message in found:
            with self.subTest(entry):
                self.assert_found(dict(self.typed(strict=True), **{path: exchange.replace('ENTRY', entry)}), message)
        # An alias of the width of its field passes; the record's own field list may read a word of
        # two fields at once (TYPED's flags_word).
        code, output = self.run_check(self.tree(dict(self.typed(strict=True), **{path: exchange.replace(
            'ENTRY', 'inline constexpr Field<ActorSlot, 2> presses{slot_field::state_flags};')})))
        self.assertEqual(code, 0, output)

    def test_a_record_laid_out_again_in_plain_numbers_used_on_its_base_is_found(self):
        grip = textwrap.dedent('''\
            #pragma once
            namespace tvn2::play::grip {
            inline constexpr std::uint32_t grip_move = 0x2E8;
            inline constexpr std::uint32_t grip_descriptor = 0x2F0;
            inline constexpr std::uint32_t grip_count = 4;
            } // namespace tvn2::play::grip
            ''')
        source = textwrap.dedent('''\
            #include "tvn2/play/actor_records.h"
            #include "tvn2/play/grip.h"
            namespace sf = tvn2::play::slot_field;
            namespace grip = tvn2::play::grip;
            void func_80150000(std::uint8_t* rdram, GuestContext* ctx) {
                const std::uint32_t s = reg32(ctx->r4), d = reg32(ctx->r5);
                sh(rdram, s + sf::slot_number, 0);
                FIRST
            }
            void func_80150100(std::uint8_t* rdram, GuestContext* ctx) {
                const std::uint32_t s = reg32(ctx->r4);
                SECOND
            }
            ''')
        files = {'game/include/tvn2/play/grip.h': grip}
        path = 'game/section5/helpers/grip_hold.cpp'
        use = 'sh(rdram, s + grip::grip_move, 0);\n    sw(rdram, s + grip::grip_descriptor, grip::grip_count);'
        for header in [HEADER, TYPED]:
            with self.subTest(typed=header is TYPED):
                files = {'game/include/tvn2/play/grip.h': grip, 'game/include/tvn2/play/actor_records.h': header,
                         'game/include/tvn2/guest_record.h': GUEST_RECORD}
                self.assert_found(dict(files, **{path: source.replace('FIRST', use).replace('SECOND', '')}),
                                  'game/include/tvn2/play/grip.h:3: tvn2::play::grip lays out tvn2::play::slot_field '
                                  'again (game/include/tvn2/play/actor_records.h): 2 of its numbers are used on one '
                                  'tvn2::play::slot_field base (s) at its offsets: grip_move = 0x2e8 '
                                  '(tvn2::play::slot_field::move_index), grip_descriptor = 0x2f0 '
                                  '(tvn2::play::slot_field::move_descriptor)')
        # One number on the slot's base, the two on a base no slot name reaches, or on a base of a
        # function that names no slot field, are no layout.
        passed = [
            ('sh(rdram, s + grip::grip_move, 0);', ''),
            ('sh(rdram, d + grip::grip_move, 0);\n    sw(rdram, d + grip::grip_descriptor, 0);', ''),
            ('', use),
        ]
        for first, second in passed:
            with self.subTest(first=first, second=second):
                code, output = self.run_check(self.tree(dict(files, **{path: source.replace(
                    'FIRST', first).replace('SECOND', second)})))
                self.assertEqual(code, 0, output)

    def test_a_menu_record_of_any_namespace_name_is_held_to_its_header(self):
        menu = textwrap.dedent('''\
            #pragma once
            namespace tvn2::menu {
            namespace node {                                  // UiNode
            inline constexpr std::uint32_t first = 0x74u;     // s16
            inline constexpr std::uint32_t highlight = 0x54u; // s16
            } // namespace node
            } // namespace tvn2::menu
            ''')
        drawer = textwrap.dedent('''\
            #include "tvn2/menu.h"
            using namespace tvn2::menu;
            namespace {
            COPY
            }
            void func_8012EF90(std::uint8_t* rdram, GuestContext* ctx) {
                const std::uint32_t n = reg32(ctx->r5);
                if (lh(rdram, n + node::first) == 1) {
                    BARE
                }
            }
            void func_8012F278(std::uint8_t* rdram, GuestContext* ctx) {
                const std::uint32_t n = reg32(ctx->r4); // a list, no node: its +0x54 is its own
                sh(rdram, n + 0x54, 0);
            }
            ''')
        files = {'game/include/tvn2/menu.h': menu}
        path = 'game/section4/drawers/menu_captions.cpp'
        cases = [
            ('namespace node { constexpr std::uint32_t highlight = 0x54u; }', '', 4,
             'highlight = 0x54 is defined again; it is at game/include/tvn2/menu.h:5'),
            ('', 'sh(rdram, n + 0x54, 0);', 9,
             'n + 0x54 is written bare; the record header names it (tvn2::menu::node::highlight)'),
            ('', 'sh(rdram, n + 84, 0);', 9,
             'n + 84 is written bare; the record header names it (tvn2::menu::node::highlight)'),
            ('', 'sh(rdram, 0x54 + n, 0);', 9, 'n + 0x54 is written bare'),
            ('', 'sh(rdram, (n) + 0x54u, 0);', 9, 'n + 0x54u is written bare'),
            ('', 'sh(rdram, 84u + ((n)), 0);', 9, 'n + 84u is written bare'),
            ('', '(void)lh(rdram, n + 84);', 9, 'n + 84 is written bare'),
            ('', '(void)lh(rdram, row((n) + 0x54));', 9, 'n + 0x54 is written bare'),
        ]
        for copy, bare, line, message in cases:
            with self.subTest(message):
                text = drawer.replace('COPY', copy).replace('BARE', bare)
                output = self.assert_found(dict(files, **{path: text}), f'{path}:{line}: {message}')
                self.assertEqual(output.count(path), 1, output)
        # A number in a product, in a call or in a longer name, and a decimal number that equals no
        # offset of the record (its count of rows is 12, written so), are no field written bare.
        for bare in ['sh(rdram, 2 * n + 0x54, 0);', 'sh(rdram, 0x54 + n * 2, 0);', 'sh(rdram, row(n) + 0x54, 0);',
                     'sh(rdram, n + 0x54 * k, 0);', 'sh(rdram, n + 12, 0);', 'sh(rdram, -0x54 + n, 0);']:
            with self.subTest(bare):
                text = drawer.replace('COPY', '').replace('BARE', bare)
                code, output = self.run_check(self.tree(dict(files, **{
                    path: text, 'game/include/tvn2/menu.h': menu.replace('} // namespace node',
                                                                         'inline constexpr std::uint32_t rows = 12u;\n'
                                                                         '} // namespace node')})))
                self.assertEqual(code, 0, output)

    def test_a_namespace_alias_of_a_header_reaches_the_record_it_names(self):
        shell = textwrap.dedent('''\
            #pragma once
            namespace tvn2::frontend::shell {
            namespace slot { // DisplaySlot
            inline constexpr std::uint32_t x = 0x254u;
            inline constexpr std::uint32_t y = 0x258u;
            } // namespace slot
            } // namespace tvn2::frontend::shell
            ''')
        display = textwrap.dedent('''\
            #pragma once
            #include "tvn2/frontend_shell.h"
            namespace tvn2::menu::display {
            namespace slot = tvn2::frontend::shell::slot;
            } // namespace tvn2::menu::display
            ''')
        # Another record of the same last name, which the source never reaches.
        stage = '#pragma once\nnamespace tvn2::stage {\nnamespace slot {\ninline constexpr std::uint32_t kind = 0x258u;\n}\n}\n'
        source = textwrap.dedent('''\
            #include "tvn2/menu_display.h"
            using namespace tvn2::menu::display;
            void func_80123FA4(std::uint8_t* rdram, GuestContext* ctx) {
                const std::uint32_t s = reg32(ctx->r4);
                swf(rdram, s + slot::x, 0.0f);
                swf(rdram, s + 0x258, 0.0f);
            }
            ''')
        files = {'game/include/tvn2/frontend_shell.h': shell, 'game/include/tvn2/menu_display.h': display,
                 'game/include/tvn2/stage.h': stage, 'game/section4/display/menu_slot_update.cpp': source}
        self.assert_found(files, 'game/section4/display/menu_slot_update.cpp:6: s + 0x258 is written bare; the record '
                          'header names it (tvn2::frontend::shell::slot::y)\n')

    def test_a_slot_field_named_in_the_source_itself_is_found(self):
        cases = [
            ('constexpr std::uint32_t pushes = 0x5C;', 'f.put16(f.a, pushes, 1);',
             'game/section5/actions/walk.cpp:10: f.a + pushes (0x5c) is a field named in this file; the record header '
             'names it (tvn2::play::slot_field::state_flags)'),
            ('constexpr std::uint32_t cycles = 0x8C;', 'sw(rdram, f.a + cycles, 1);',
             'game/section5/actions/walk.cpp:10: f.a + cycles (0x8c) is a field named in this file; its record is '
             'tvn2::play::slot_field: name the field in its header'),
        ]
        for local, use, message in cases:
            with self.subTest(use):
                text = SOURCE.replace('constexpr std::uint32_t slot_limit = 0x4;', local).replace(
                    'f.put32(f.a, sf::turn_step, 0);', 'f.put32(f.a, sf::turn_step, 0);\n    ' + use)
                self.assert_found({'game/section5/actions/walk.cpp': text}, message)
        # A name built from the record's own, and a base the source reaches by no record's name, pass.
        for local, use in [('constexpr std::uint32_t flags_z = sf::state_flags + 2;', 'f.put16(f.a, flags_z, 1);'),
                           ('constexpr std::uint32_t cycles = 0x8C;', 'sw(rdram, d + cycles, 1);')]:
            with self.subTest(use):
                text = SOURCE.replace('constexpr std::uint32_t slot_limit = 0x4;', local).replace(
                    'f.put32(f.a, sf::turn_step, 0);', 'f.put32(f.a, sf::turn_step, 0);\n    ' + use)
                code, output = self.run_check(self.tree({'game/section5/actions/walk.cpp': text}))
                self.assertEqual(code, 0, output)

    def test_a_member_function_is_a_block_of_its_own(self):
        # `p` of one member function is a slot, `p` of the other a stack frame's word.
        decider = textwrap.dedent('''\
            #pragma once
            #include "tvn2/play/actor_records.h"
            namespace sf = tvn2::play::slot_field;
            struct Decider : public Frame {
                std::uint32_t flags(std::uint32_t p) const { return lhu(rdram, p + sf::state_flags); }
                void point() const {
                    const std::uint32_t p = frame.at(0x10);
                    sw(rdram, p + 0x5C, 0);
                }
            };
            ''')
        code, output = self.run_check(self.tree({'game/section5/ai/decider.h': decider}))
        self.assertEqual(code, 0, output)
        self.assert_found({'game/section5/ai/decider.h': decider.replace('frame.at(0x10)', 'reg32(ctx->r4)').replace(
            'void point() const {\n', 'void point() const {\n        (void)flags(0);\n').replace(
            'sw(rdram, p + 0x5C, 0);', 'sw(rdram, p + sf::slot_number, 0);\n        sw(rdram, p + 0x5C, 0);')},
            'game/section5/ai/decider.h:10: p + 0x5C is written bare')

    def test_a_constant_no_integer_type_holds_has_no_value(self):
        header = HEADER.replace('inline constexpr std::uint32_t slot_count = 0x4;',
                                'inline constexpr std::uint64_t all = 1ull << 0xFFFFFFFFFFull;\n'
                                'inline constexpr std::uint64_t wide = 0xFFFFFFFFFFFFFFFFull * 0xFFFFFFFFFFFFFFFFull;\n'
                                'inline constexpr std::uint32_t slot_count = 0x4;')
        source = 'namespace {\nconstexpr std::uint64_t all = 0;\nconstexpr std::uint64_t back = 1ull >> -1;\n}\n'
        code, output = self.run_check(self.tree({'game/include/tvn2/play/actor_records.h': header,
                                                 'game/section5/actions/wide.cpp': source}))
        self.assertEqual(code, 0, output)
        self.assertNotIn('Traceback', output)
        # Values are worked out as C++ does: division truncates toward zero; a long enum counts on.
        enum = 'enum { ' + ', '.join(['a0 = 0x10'] + [f'a{i}' for i in range(1, 400)]) + ' };'
        cases = [('constexpr std::uint32_t turn_step = (0 - 1297) / 2 + 1296;', 'turn_step = 0x288'),
                 ('constexpr std::uint32_t turn_step = -(-1297 % 649);', 'turn_step = 0x288'),
                 (enum.replace('a399', 'turn_step').replace('0x10', '0x288 - 399'), 'turn_step = 0x288')]
        for form, message in cases:
            with self.subTest(form[:60]):
                self.assert_found({'game/section5/actions/walk.cpp': SOURCE.replace(
                    'constexpr std::uint32_t slot_limit = 0x4; // the value of a field under a name of its own', form)},
                    f'game/section5/actions/walk.cpp:6: {message} is defined again')

    def test_a_literal_longer_than_any_integer_and_a_root_without_the_game_are_each_one_line(self):
        cases = [('constexpr std::uint64_t huge = ' + '9' * 4300 + ';', 4300),
                 ('constexpr std::uint64_t huge = 0x' + 'F' * 40 + ';', 42)]
        for (form, length), (path, text) in itertools.product(cases, [
                ('game/section5/actions/wide.cpp', 'namespace {{\n{}\n}}\n'),
                ('game/include/tvn2/play/wide.h', 'namespace tvn2::play::wide {{\n{}\n}}\n')]):
            with self.subTest(length=length, path=path):
                output = self.assert_found({path: text.format(form)},
                                           f'{path}:2: an integer literal of {length} characters, longer than any '
                                           'C++ integer type holds')
                self.assertNotIn('Traceback', output)
        # Written as an offset on a slot's base, where the check reads its value.
        output = self.assert_found({'game/section5/actions/walk.cpp': SOURCE.replace(
            'f.put32(f.a, sf::turn_step, 0);', 'f.put32(f.a, ' + '9' * 4400 + ', 0);')},
            'game/section5/actions/walk.cpp:9: an integer literal of 4400 characters')
        self.assertNotIn('Traceback', output)
        code, output = self.run_check('/nonexistent')
        self.assertEqual((code, output), (2, 'check-offsets: /nonexistent holds no game folder to check\n'))

    def test_a_source_that_is_not_utf8_is_named(self):
        root = self.tree()
        os.makedirs(os.path.join(root, 'game/section4'))
        with open(os.path.join(root, 'game/section4/menu.cpp'), 'wb') as f:
            f.write(b'// the menu\n// caf\xe9\nconstexpr int kept = 1;\n')
        code, output = self.run_check(root)
        self.assertEqual(code, 1, output)
        self.assertIn('game/section4/menu.cpp:2: byte 0xe9 is not UTF-8', output)
        self.assertNotIn('Traceback', output)

    def test_this_checkout_names_each_field_once(self):
        code, output = self.run_check(ROOT)
        self.assertEqual(code, 0, output)


class SharedReader(unittest.TestCase):
    """The parts of scripts/lib/cpp_text.py that check-offsets reads the code through."""

    TEXT = textwrap.dedent('''\
        namespace tvn2::play { // ActorSlot words
        template <class Record, unsigned Width> struct Field { std::uint32_t offset; };
        enum class Kind : int { none = 0x10'00, any };
        extern "C" { void osStart(); }
        constexpr std::uint32_t mask = 0x8000'0000u; char c = 'a'; auto b = u8'b'; /* } */
        void step(struct Frame* f) { if (f) { } }
        } // namespace tvn2::play
        ''')

    def test_numbers_keep_their_digit_separators_and_literals_are_blanked(self):
        code = cpp_text.blanked(self.TEXT)
        self.assertIn("none = 0x10'00, any", code)
        self.assertIn("mask = 0x8000'0000u; char c =    ; auto b = u8   ;", code)
        self.assertNotIn('ActorSlot', code)
        self.assertEqual(len(code), len(self.TEXT))
        self.assertEqual(list(cpp_text.comments(self.TEXT))[0], (self.TEXT.index('//'), ' ActorSlot words'))
        self.assertIn('""', cpp_text.tokens(self.TEXT))
        # The names of an `extern "C"` block are the scope's around it, as add_scopes reads them.
        scopes = {}
        cpp_text.add_scopes(cpp_text.tokens(self.TEXT), scopes, [])
        self.assertIn('osStart', scopes[('tvn2', 'play')])

    def test_regions_name_what_each_brace_opens(self):
        found = [(r.kind, r.names, r.namespaces(), r.parent.kind if r.parent else None)
                 for r in cpp_text.regions(self.TEXT)]
        self.assertEqual(found, [
            ('namespace', ('tvn2', 'play'), ['tvn2', 'play'], None),
            ('class', ('Field',), ['tvn2', 'play'], 'namespace'),  # not the template's `class Record`
            ('enum', ('Kind',), ['tvn2', 'play'], 'namespace'),
            ('extern', (), ['tvn2', 'play'], 'namespace'),
            ('block', (), ['tvn2', 'play'], 'namespace'),  # a parameter's `struct Frame` opens nothing
            ('block', (), ['tvn2', 'play'], 'block'),
        ])
        outer = cpp_text.regions(self.TEXT)[0]
        self.assertEqual((self.TEXT[outer.start], self.TEXT[outer.end]), ('{', '}'))
        self.assertEqual(self.TEXT.count('\n', 0, outer.end), 6)
        self.assertEqual(cpp_text.namespace_aliases('namespace sf = ::tvn2::play::slot_field; // namespace x = y;'),
                         [(0, 'sf', 'tvn2::play::slot_field')])
        self.assertEqual(cpp_text.using_directives('/* using namespace a; */ using namespace tvn2::play;'),
                         [(25, 'tvn2::play')])


if __name__ == '__main__':
    unittest.main()
