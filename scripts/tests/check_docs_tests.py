#!/usr/bin/env python3
"""Tests of scripts/check-docs: a small tree written here, and this tree's own documents.

    python3 scripts/tests/check_docs_tests.py [-v]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CHECK = os.path.join(ROOT, 'scripts', 'check-docs')

TREE = {
    'lib/include/lib/widget.h': 'namespace lib { int make_widget(); }\n',
    'lib/src/widget.cpp': '#include "lib/widget.h"\n#include <string>\n// Writes "widgets.json" and "cache.bak".\n'
                          'const char* key = "widget_count";\n'
                          'const char* variable = getenv("LIB_TRACE");\n',
    'lib/CMakeLists.txt': 'add_library(lib STATIC src/widget.cpp)\n'
                          'foreach(kind a b)\n    add_executable(lib_fuzz_${kind} fuzz/${kind}.cpp)\nendforeach()\n'
                          'set(LIB_ROM_HASH 0 CACHE STRING "")\n',
    'tool/run.py': 'parser.add_argument("--seed")\nprint("out.z64")\n',
    'tool/box.h': 'namespace tool::inner {\nstruct Box {\n    enum class Kind { open, shut };\n    void fill();\n};\n}\n'
                  'namespace tool {\nnamespace {\nint hidden_count;\n}\nint gadget = inner::Box::fill;\n}\n',
    'tool/box.cpp': '#include "box.h"\nnamespace tool {\nvoid inner::Box::fill() { int local_count = 0; }\n}\n',
    'tool/CMakeLists.txt': 'add_custom_command(OUTPUT ${OUT}/tool_gen/table.h)\nadd_library(tool::box ALIAS box)\n',
    'lib/README.md': 'The folder holds `src/widget.cpp`.\n',
}

GOOD = '''\
# Doc

Paths: `lib/src/widget.cpp`, `lib/widget.h`, `widget.cpp`, `lib/src/*.cpp`, `lib/<part>/lib/widget.h`, `lib/`.
Names: `lib::make_widget`, `make_widget()`, `lib_fuzz_a`, `lib_fuzz_*`, `widget_count`.
Scoped: `tool::inner::Box::Kind::open`, `inner::Box::fill()`, `Box::Kind`, `tool::hidden_count`, `tool::gadget`,
`tool::box`, `std::string`, `lib::make_*`.
Generated: `tool_gen/table.h`.
Settings: `LIB_TRACE`, `LIB_TRACE=1`, `-DLIB_ROM_HASH=0x1234`, `--seed`, `--seed=3`.
Written: `widgets.json`, `.bak`, `build/lib/`, `build/bin/out.z64`.
Skipped: `tool/run.py --seed 1`, `0x80000400`, `0x8003C900-0x8003D900`, `-1`, `...`.

    `no_such_thing` in a code block is a command shown, not checked

```
`nor_in_a_fence`
```
'''


class SmallTree(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix='check-docs-')
        for path, text in TREE.items():
            full = os.path.join(self.folder, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w') as handle:
                handle.write(text)
        os.makedirs(os.path.join(self.folder, 'docs'))

    def tearDown(self):
        shutil.rmtree(self.folder)

    def check(self, text):
        with open(os.path.join(self.folder, 'docs', 'MAP.md'), 'w') as handle:
            handle.write(text)
        result = subprocess.run([sys.executable, CHECK, '--root', self.folder], capture_output=True, text=True)
        return result.returncode, result.stdout

    def test_names_that_exist_pass(self):
        status, output = self.check(GOOD)
        self.assertEqual(status, 0, output)
        self.assertIn('2 documents checked', output)   # docs/MAP.md and lib/README.md

    def test_each_stale_name_is_reported_with_its_line(self):
        cases = [
            ('`lib/src/gadget.cpp`', 'no such path in the tree'),
            ('`gadget.h`', 'no such path in the tree'),
            ('`lib::make_gadget`', 'lib declares no make_gadget'),
            # Moved names whose words all still exist somewhere.
            ('`lib/gadget/widget.cpp`', 'no such path in the tree'),
            ('`src/widget.cpp`', 'no such path in the tree'),   # it is lib/src/widget.cpp
            ('`lib/data/widgets.json`', 'no such path in the tree'),   # though the code writes widgets.json
            ('`tool/widget.h`', 'no such path in the tree'),
            ('`lib::Box`', 'lib declares no Box'),
            ('`tool::Box::fill`', 'no namespace, class or enum tool::Box is declared'),
            ('`tool::make_widget()`', 'tool declares no make_widget'),
            ('`inner::Box::local_count`', 'inner::Box declares no local_count'),
            ('`Kind::fill`', 'Kind declares no fill'),
            ('`gadget::make_widget`', 'no namespace, class or enum gadget is declared'),
            ('`extra_rom_hashes`', 'no source file has extra_rom_hashes'),
            ('`lib_fuzz_c`', 'no source file has lib_fuzz_c'),
            ('`LIB_DEBUG=1`', 'no source file reads LIB_DEBUG'),
            ('`--frames`', 'no source file has the option --frames'),
            ('`-DLIB_ROM_NAME=x`', 'no source file has the variable LIB_ROM_NAME'),
            ('`build/bin/tvn2_cartridge_zeroed_asset.z64`', 'the build makes nothing of that name'),
            ('`gadgets.json`', 'no such path in the tree, and no source file names it'),
        ]
        for span, why in cases:
            with self.subTest(span=span):
                status, output = self.check(GOOD + f'\nAnd then {span}.\n')
                self.assertEqual(status, 1, output)
                line = GOOD.count('\n') + 2
                self.assertIn(f'docs/MAP.md:{line}: {span}: {why}', output)
                self.assertEqual(len(output.splitlines()), 1, output)

    def test_folder_readmes_are_read_beside_their_folder(self):
        with open(os.path.join(self.folder, 'lib', 'README.md'), 'w') as handle:
            handle.write('The folder holds `src/widget.cpp` and `src/gone.cpp`.\n')
        status, output = self.check(GOOD)
        self.assertEqual(status, 1, output)
        self.assertIn('lib/README.md:1: `src/gone.cpp`', output)
        self.assertNotIn('src/widget.cpp', output)


class ThisTree(unittest.TestCase):
    def test_the_documents_of_this_tree_pass(self):
        result = subprocess.run([sys.executable, CHECK], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == '__main__':
    unittest.main()
