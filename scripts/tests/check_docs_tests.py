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


def run_check(folder, *files, track=True):
    """Runs the check on the fixture tree `folder`, a git work tree whose files are all tracked
    (`track`) or as left; returns the finished process."""
    if not os.path.isdir(os.path.join(folder, '.git')):
        subprocess.run(['git', 'init', '-q', folder], check=True)
    if track:
        subprocess.run(['git', '-C', folder, 'add', '-A'], check=True)
    return subprocess.run([sys.executable, CHECK, '--root', folder, *files], capture_output=True, text=True)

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
        result = run_check(self.folder)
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

    def test_a_document_that_is_not_utf8_is_named_and_still_checked(self):
        # The map of the layers is read for the table of switches as well.
        for path in ('docs/MAP.md', 'lib/README.md', 'docs/ARCHITECTURE.md'):
            with self.subTest(path=path):
                self.check(GOOD)
                with open(os.path.join(self.folder, 'lib', 'README.md'), 'w') as handle:
                    handle.write('The folder holds `src/widget.cpp`.\n')
                full = os.path.join(self.folder, path)
                before = b''
                if os.path.exists(full):
                    with open(full, 'rb') as handle:
                        before = handle.read()
                with open(full, 'wb') as handle:
                    handle.write(before + b'Caf\xe9 and `gone_name`.\n')
                line = before.count(b'\n') + 1
                result = run_check(self.folder)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(f'{path}:{line}: byte 0xe9 is not UTF-8; the documents are UTF-8', result.stdout)
                self.assertIn(f'{path}:{line}: `gone_name`: no source file has gone_name', result.stdout)
                self.assertNotIn('Traceback', result.stderr)
                self.assertIn('1 documents that are not UTF-8', result.stderr)
        # A document named that is not there is called missing, not "not UTF-8".
        result = run_check(self.folder, os.path.join(self.folder, 'GONE.md'))
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertEqual('GONE.md:1: missing: no such document\n', result.stdout)
        self.assertEqual('check-docs: 1 documents that are missing\n', result.stderr)

    def test_only_the_files_git_tracks_are_read(self):
        # (file, its text, whether git tracks it, whether the check then finds `gone_name`)
        cases = [
            ('lib/src/notes.cpp', 'int gone_name;\n', False, True),   # a stale name kept alive by notes
            ('lib/notes.txt', 'gone_name\n', True, True),              # text is not code
            ('lib/src/old.cpp', 'int gone_name;\n', True, False),     # tracked code names it
        ]
        for path, text, tracked, fails in cases:
            with self.subTest(path=path, tracked=tracked):
                self.tearDown()
                self.setUp()
                self.check(GOOD)   # tracks the tree
                with open(os.path.join(self.folder, 'docs', 'MAP.md'), 'a') as handle:
                    handle.write('Gone: `gone_name`.\n')
                with open(os.path.join(self.folder, path), 'w') as handle:
                    handle.write(text)
                if tracked:
                    subprocess.run(['git', '-C', self.folder, 'add', path], check=True)
                result = run_check(self.folder, track=False)
                self.assertEqual(result.returncode, 1 if fails else 0, result.stdout)
                if fails:
                    line = GOOD.count('\n') + 1
                    self.assertEqual(f'docs/MAP.md:{line}: `gone_name`: no source file has gone_name\n', result.stdout)
        # Untracked documents are not read; outside a git checkout (a source export) every file is.
        with open(os.path.join(self.folder, 'docs', 'NOTES.md'), 'w') as handle:
            handle.write('`gone_name`\n')
        self.assertNotIn('NOTES.md', run_check(self.folder, track=False).stdout)
        os.remove(os.path.join(self.folder, 'lib', 'src', 'old.cpp'))   # nothing names gone_name now
        shutil.rmtree(os.path.join(self.folder, '.git'))
        result = subprocess.run([sys.executable, CHECK, '--root', self.folder], capture_output=True, text=True)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn('docs/NOTES.md:1: `gone_name`', result.stdout)

    def test_folder_readmes_are_read_beside_their_folder(self):
        with open(os.path.join(self.folder, 'lib', 'README.md'), 'w') as handle:
            handle.write('The folder holds `src/widget.cpp` and `src/gone.cpp`.\n')
        status, output = self.check(GOOD)
        self.assertEqual(status, 1, output)
        self.assertIn('lib/README.md:1: `src/gone.cpp`', output)
        self.assertNotIn('src/widget.cpp', output)


SWITCH_TREE = {
    'lib/src/switches.h': '#include "platform/switches.h"\n'
                          'inline constexpr platform::Switch trace{"LIB_TRACE", "prints the widgets", "both"};\n'
                          'inline constexpr platform::Switch pad{\n'
                          '    "LIB_PAD",\n'
                          '    "attaches a pad, "\n'
                          '    "moved by a file", "test build"};\n',
    'lib/src/widget.cpp': '#include "switches.h"\nbool on() { return platform::switch_set(trace); }\n',
    'app/switches.h': 'inline constexpr platform::Switch trace{"LIB_TRACE", "prints the frames", "both"};\n',
    'CMakeLists.txt': 'add_library(lib STATIC lib/src/widget.cpp)\nadd_executable(app app/main.cpp)\n',
}

SWITCH_DOC = """\
# Map

| library | kind | folders | targets | may use | its tests may also use |
|---|---|---|---|---|---|
| `lib` | library | `lib` | `lib` | | |
| `app` | program | `app` | `app` | `lib` | |

| switch | library | effect | builds |
|---|---|---|---|
| `LIB_TRACE` | `lib` | prints the widgets | both |
| `LIB_PAD` | `lib` | attaches a pad, moved by a file | test build |
| `LIB_TRACE` | `app` | prints the frames | both |
"""


class SwitchTable(unittest.TestCase):
    """The table of switches of docs/ARCHITECTURE.md against the libraries' switches.h lists."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix='check-docs-switches-')
        self.write_tree(SWITCH_TREE)

    def tearDown(self):
        shutil.rmtree(self.folder)

    def write_tree(self, files):
        for path, text in files.items():
            full = os.path.join(self.folder, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w') as handle:
                handle.write(text)

    def check(self, doc):
        self.write_tree({'docs/ARCHITECTURE.md': doc})
        result = run_check(self.folder)
        return result.returncode, result.stdout

    def test_equal_table_and_lists_pass(self):
        status, output = self.check(SWITCH_DOC)
        self.assertEqual(status, 0, output)

    def test_each_planted_mismatch_is_reported_where_it_is(self):
        row = '| `LIB_TRACE` | `lib` | prints the widgets | both |'
        cases = [
            ('an effect changed in the table', SWITCH_DOC.replace(row, row.replace('widgets', 'gadgets')), {},
             'docs/ARCHITECTURE.md:10: `LIB_TRACE` of `lib`: the table says "prints the gadgets" (both), '
             'its list at lib/src/switches.h:2 "prints the widgets" (both)'),
            ('the builds changed in the table',
             SWITCH_DOC.replace('moved by a file | test build', 'moved by a file | both'), {},
             'docs/ARCHITECTURE.md:11: `LIB_PAD` of `lib`: the table says'),
            ('a row missing', SWITCH_DOC.replace(row + '\n', ''), {},
             'lib/src/switches.h:2: `LIB_TRACE` of `lib` is not in the table of switches'),
            ('a row of a switch no list has', SWITCH_DOC + '| `LIB_GONE` | `lib` | does nothing | both |\n', {},
             'docs/ARCHITECTURE.md:13: `LIB_GONE` of `lib` is in no switches.h of that library'),
            ('a row under the wrong library', SWITCH_DOC.replace('| `LIB_TRACE` | `app` |', '| `LIB_TRACE` | `lib` |'),
             {}, '`LIB_TRACE` of `lib` is in the table twice'),
            ('a switch added to a list only', SWITCH_DOC,
             {'app/switches.h': SWITCH_TREE['app/switches.h']
              + 'inline constexpr platform::Switch log{"APP_LOG", "logs", "both"};\n'},
             'app/switches.h:2: `APP_LOG` of `app` is not in the table of switches'),
            ('a raw read of a JTN variable', SWITCH_DOC,
             {'lib/src/other.cpp': 'const char* v = std::getenv("JTN_DEBUG");\n'},
             'lib/src/other.cpp:1: reads JTN_DEBUG with getenv'),
            ('a switch defined outside a switches.h', SWITCH_DOC,
             {'lib/src/other.cpp': 'inline constexpr platform::Switch x{"LIB_X", "x", "both"};\n'},
             'lib/src/other.cpp:1: a switch is defined outside its library\'s switches.h'),
            ('builds of no known kind', SWITCH_DOC.replace('moved by a file | test build', 'moved by a file | tests'),
             {'lib/src/switches.h': SWITCH_TREE['lib/src/switches.h'].replace('"test build"', '"tests"')},
             'lib/src/switches.h:3: `LIB_PAD`: builds must be one of both, test build'),
        ]
        for name, doc, files, expected in cases:
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                self.write_tree(files)
                status, output = self.check(doc)
                self.assertEqual(status, 1, output)
                self.assertIn(expected, output)


    def test_lists_of_switches_without_the_map_are_named_for_it(self):
        result = run_check(self.folder)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn('docs/ARCHITECTURE.md: missing: no such document; it holds the table of switches', result.stdout)

    def test_shipped_code_reads_the_environment_only_in_the_listed_readers(self):
        doc = SWITCH_DOC.replace('| `app` | program |', '| `platform` | library | `platform` | `platform` | | |\n'
                                 '| `app` | program |')
        readers = {'platform/src/common/switches.cpp': 'const char* switch_value(const Switch& w) { return '
                                                       'std::getenv(w.name); }\n',
                   'platform/src/posix/paths.cpp': 'auto a = std::getenv("XDG_DATA_HOME");\nauto b = getenv("HOME");\n',
                   'platform/src/posix/process.cpp': 'extern char** environ;\nint s() { return spawn(environ); }\n',
                   # Test code, comments and strings read nothing.
                   'lib/tests/widget_tests.cpp': 'auto d = std::getenv("DISPLAY");\n',
                   'app/main.cpp': '// getenv("QUORIX_X") is not read\nconst char* s = "getenv(name)";\n'
                                   '// nor is environ\nint f(Options& o) { return o.environ + p->environ; }\n',
                   'lib/fuzz/replay.cpp': 'extern char** environ;\n'}
        self.write_tree(readers)
        status, output = self.check(doc)
        self.assertEqual(status, 0, output)
        cases = [
            ('app/main.cpp', 'int main() { return std::getenv("QUORIX_X") != nullptr; }\n',
             'app/main.cpp:1: reads QUORIX_X with getenv'),
            ('lib/src/other.cpp', 'const char* read(const char* name) {\n    return getenv(name);\n}\n',
             'lib/src/other.cpp:2: reads a variable named by no literal with getenv'),
            ('platform/src/posix/paths.cpp', 'auto h = std::getenv("HOME");\nauto u = std::getenv("USER");\n',
             'platform/src/posix/paths.cpp:2: reads USER with getenv'),
            ('platform/src/posix/paths.cpp', 'auto v = secure_getenv(name);\n',
             'platform/src/posix/paths.cpp:1: reads a variable named by no literal with secure_getenv'),
            ('lib/src/other.cpp', 'bool on() {\n    return SDL_getenv("LIB_TRACE") != nullptr;\n}\n',
             'lib/src/other.cpp:2: reads LIB_TRACE with SDL_getenv'),
            ('app/main.cpp', '#include <unistd.h>\nextern char **environ;\n', 'app/main.cpp:2: reads the whole environment '
             'with environ'),
            ('app/main.cpp', 'int n() {\n    int i = 0;\n    while (environ[i]) ++i;\n    return i;\n}\n',
             'app/main.cpp:3: reads the whole environment with environ'),
            ('lib/src/other.cpp', 'char** all() { return ::environ; }\n',
             'lib/src/other.cpp:1: reads the whole environment with environ'),
            ('lib/src/other.cpp', 'auto e = GetEnvironmentStringsW();\n',
             'lib/src/other.cpp:1: reads the whole environment with GetEnvironmentStringsW'),
            # The starter of helper processes hands the whole environment on, and reads no variable.
            ('platform/src/posix/process.cpp', 'extern char** environ;\nauto h = getenv("HOME");\n',
             'platform/src/posix/process.cpp:2: reads HOME with getenv'),
            ('platform/src/posix/paths.cpp', 'auto h = std::getenv("HOME");\nextern char** environ;\n',
             'platform/src/posix/paths.cpp:2: reads the whole environment with environ'),
            # A reader taken by name, whose calls read what the check cannot see.
            ('app/main.cpp', 'auto* read = &std::getenv;\n',
             'app/main.cpp:1: names a reader of the environment without calling it (its address, an alias or a '
             'macro) with getenv'),
            ('lib/src/other.cpp', 'int x;\nauto f = std::getenv;\nauto v = f("LIB_X");\n',
             'lib/src/other.cpp:2: names a reader of the environment without calling it'),
            ('lib/src/other.cpp', '#define GE getenv\nauto v = GE("LIB_X");\n',
             'lib/src/other.cpp:1: names a reader of the environment without calling it'),
            ('platform/src/posix/paths.cpp', 'auto h = std::getenv("HOME");\nauto g = (getenv)("USER");\n',
             'platform/src/posix/paths.cpp:2: names a reader of the environment without calling it'),
        ]
        for path, text, expected in cases:
            with self.subTest(expected):
                self.tearDown()
                self.setUp()
                self.write_tree(dict(readers, **{path: text}))
                status, output = self.check(doc)
                self.assertEqual(status, 1, output)
                self.assertIn(expected, output)
                self.assertEqual(len(output.splitlines()), 1, output)


class ThisTree(unittest.TestCase):
    def test_the_documents_of_this_tree_pass(self):
        result = subprocess.run([sys.executable, CHECK], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == '__main__':
    unittest.main()
