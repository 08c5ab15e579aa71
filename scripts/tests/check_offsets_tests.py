#!/usr/bin/env python3
"""Tests of scripts/check-offsets: small game trees written here, each with one fault planted, and
this checkout outside section 4.

    python3 scripts/tests/check_offsets_tests.py [-v]
"""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CHECK = os.path.join(ROOT, 'scripts', 'check-offsets')

HEADER = '''\
#pragma once
#include <cstdint>
namespace tvn2::play {
namespace slot_field {
inline constexpr std::uint32_t slot_number = 0x00; // s16
inline constexpr std::uint32_t state_flags = 0x5C; // u16
inline constexpr std::uint32_t turn_step = 0x288;  // s32 turn per frame
} // namespace slot_field
namespace element_field {
inline constexpr std::uint32_t kind = 0x00;
} // namespace element_field
inline constexpr std::uint32_t slot_count = 0x4; // no record namespace: no field
} // namespace tvn2::play
'''

SOURCE = '''\
// A handler that reaches the slot through its names.
#include "tvn2/play/actor_records.h"
namespace sf = tvn2::play::slot_field;
namespace {
constexpr std::uint32_t saved_ra = 0x14; // the routine's own frame
constexpr std::uint32_t slot_count = 0x4;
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

    def test_a_tree_with_each_field_named_once_passes(self):
        code, output = self.run_check(self.tree())
        self.assertEqual(code, 0, output)
        self.assertIn('every field named once', output)

    def test_a_field_defined_again_in_a_source_is_found_where_it_is(self):
        root = self.tree({'game/section5/actions/walk.cpp': SOURCE.replace(
            'constexpr std::uint32_t slot_count = 0x4;', 'constexpr std::uint32_t turn_step = 0x288, step_stop = 0x71;')})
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
        copy = HEADER.replace('namespace tvn2::play {', 'namespace tvn2::menu {').replace(
            'namespace tvn2::play', 'namespace tvn2::menu')
        code, output = self.run_check(self.tree({'game/include/tvn2/zz_menu.h': copy}))
        self.assertEqual(code, 1, output)
        self.assertIn('game/include/tvn2/zz_menu.h:7: turn_step = 0x288 is defined again', output)
        # Two records each with a field `kind` at 0, in namespaces of different names, do not clash.
        other = '#pragma once\nnamespace tvn2 {\nnamespace scene_field {\ninline constexpr std::uint32_t kind = 0x00;\n}\n}\n'
        code, output = self.run_check(self.tree({'game/include/tvn2/scene.h': other}))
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
                code, output = self.run_check(self.tree({'game/section5/actions/walk.cpp': SOURCE.replace(old, new)}))
                self.assertEqual(code, 1, output)
                self.assertIn(f'game/section5/actions/walk.cpp:{line}: {what} is written bare; the record header '
                              'names it (tvn2::play::slot_field::', output)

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

    def test_this_checkout_names_each_field_once_outside_section_4(self):
        code, output = self.run_check(ROOT, '--skip', 'game/section4')
        self.assertEqual(code, 0, output)


if __name__ == '__main__':
    unittest.main()
