#!/usr/bin/env python3
"""Tests of scripts/check-layers: small trees written here, and a copy of this tree with a
forbidden include added by hand.

    python3 scripts/tests/check_layers_tests.py [-v]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CHECK = os.path.join(ROOT, 'scripts', 'check-layers')

LAYERS = '''\
# Map

| library | kind | folders | targets | may use | its tests may also use |
|---|---|---|---|---|---|
| `base` | library | `base` | `base`, `base_testing` | OS | |
| `middle` | library | `middle` | `middle` | `base` | |
| `top` | library | `top` | `top`, `top_tool` | `middle`, SDL | |
| `harness` | harness | `harness` | `harness` | `base` | |
| `side` | library | `side` | `side` | | `top` |

| external | headers | link targets |
|---|---|---|
| OS | unistd.h, sys/\\* | |
| SDL | SDL.h | SDL2::SDL2 |

{breaches}

### `middle`

- **May use:** `base` (and through it
  what that may use).
'''

ROOT_CMAKE = '''\
function(add_lib_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} harness)
endfunction()
add_subdirectory(base)
add_subdirectory(harness)
add_subdirectory(middle)
add_subdirectory(top)
add_subdirectory(side)
'''

TREE = {
    'base/CMakeLists.txt': 'add_library(base STATIC src/base.cpp)\n'
                           'add_library(base_testing STATIC testing/src/shared_fakes.cpp)\n'
                           'target_include_directories(base_testing PUBLIC testing/include)\n'
                           'target_link_libraries(base_testing PUBLIC base)\n'
                           'add_lib_test(base_tests SOURCES tests/base_tests.cpp LIBS base)\n',
    'base/include/base/base.h': '#pragma once\n#include <unistd.h>\n',
    'base/src/base.cpp': '#include "base/base.h"\n#include <vector>\n',
    'base/tests/base_tests.cpp': '#include "base/base.h"\n#include "harness/fixture.h"\n#include <SDL.h>\n'
                                 '#include "base_fakes.h"\n#include "../src/base.cpp"\n',
    'base/tests/base_fakes.h': '#pragma once\n',
    'base/testing/include/base_testing/shared_fakes.h': '#pragma once\n#include "base/base.h"\n',
    'base/testing/src/shared_fakes.cpp': '#include "base_testing/shared_fakes.h"\n',
    'harness/CMakeLists.txt': 'add_library(harness STATIC src/fixture.cpp)\ntarget_link_libraries(harness PUBLIC base)\n',
    'harness/include/harness/fixture.h': '#pragma once\n#include "base/base.h"\n',
    'harness/src/fixture.cpp': '#include "harness/fixture.h"\n',
    'middle/CMakeLists.txt': 'add_library(middle STATIC src/middle.cpp)\ntarget_link_libraries(middle PUBLIC base)\n',
    'middle/include/middle/middle.h': '#pragma once\n#include "base/base.h"\n',
    'middle/src/middle.cpp': '#include "middle/middle.h"\n',
    'top/CMakeLists.txt': textwrap.dedent('''\
        set(TOP_SOURCES src/top.cpp)
        add_library(top STATIC ${TOP_SOURCES})
        target_link_libraries(top PUBLIC middle SDL2::SDL2)
        add_executable(top_tool tools/tool.cpp)
        target_link_libraries(top_tool PRIVATE top)
        foreach(kind a b)
            add_lib_test(top_${kind}_tests SOURCES tests/${kind}_tests.cpp LIBS top base_testing)
        endforeach()
        '''),
    'top/include/top/top.h': '#pragma once\n#include "middle/middle.h"\n',
    'top/src/top.cpp': '#include "top/top.h"\n#include "base/base.h"\n#include <SDL.h>\n',
    'top/tools/tool.cpp': '#include "top/top.h"\n',
    'top/tests/a_tests.cpp': '#include "top/top.h"\n#include "base_testing/shared_fakes.h"\n',
    'top/tests/b_tests.cpp': '#include "top/top.h"\n',
    'side/CMakeLists.txt': 'add_library(side STATIC src/side.cpp)\n'
                           'add_lib_test(side_tests SOURCES tests/side_tests.cpp LIBS side top)\n',
    'side/include/side/side.h': '#pragma once\n',
    'side/src/side.cpp': '#include "side/side.h"\n',
    'side/tests/side_tests.cpp': '#include "side/side.h"\n#include "top/top.h"\n',
}


def write_tree(root, tree, breaches='', links=None):
    """Writes the files of `tree` and the document; `links` maps a path to what its symlink points to."""
    for path, text in tree.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w') as handle:
            handle.write(text)
    for path, target in (links or {}).items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        if os.path.lexists(full):
            os.remove(full)
        os.symlink(target, full)
    os.makedirs(os.path.join(root, 'docs'), exist_ok=True)
    with open(os.path.join(root, 'docs', 'ARCHITECTURE.md'), 'w') as handle:
        handle.write(LAYERS.format(breaches=breaches))
    with open(os.path.join(root, 'CMakeLists.txt'), 'w') as handle:
        handle.write(ROOT_CMAKE)


def run(root):
    result = subprocess.run([sys.executable, CHECK, '--root', root], capture_output=True, text=True)
    return result.returncode, result.stdout


class FixtureTree(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix='check-layers-')
        self.tree = dict(TREE)

    def tearDown(self):
        shutil.rmtree(self.folder)

    def check(self, breaches='', links=None):
        write_tree(self.folder, self.tree, breaches, links)
        return run(self.folder)

    def add_line(self, path, line):
        self.tree[path] = self.tree[path] + line + '\n'
        return self.tree[path].count('\n')

    def assert_each_line_refused(self, cases):
        """Each (path, line, why) of `cases`, the line added alone to that file of the tree, fails the
        check with why at that line."""
        for path, line_text, why in cases:
            with self.subTest(line=line_text):
                self.tree = dict(TREE)
                line = self.add_line(path, line_text)
                status, output = self.check()
                self.assertEqual(status, 1, output)
                self.assertIn(f'{path}:{line}: {why}', output)

    def test_allowed_uses_pass(self):
        # Direct and transitive uses, named external groups, the harness and another library's
        # test code from a test through its _testing target, a test of two libraries together, a
        # tool target listed and relative includes within a row's own folders.
        status, output = self.check()
        self.assertEqual(status, 0, output)
        self.assertIn('uses checked', output)

    def test_each_forbidden_use_is_named_by_file_and_line(self):
        cases = [
            ('base/src/base.cpp', '#include "middle/middle.h"', 'base may not use middle'),
            ('middle/src/middle.cpp', '#include <SDL.h>', 'middle may not use SDL'),
            ('middle/src/middle.cpp', '#include <sys/mman.h>', 'middle may not use OS'),
            ('middle/src/middle.cpp', '#include "harness/fixture.h"', 'middle may not use test code of harness'),
            ('top/src/top.cpp', '#include "../../base/tests/base_fakes.h"', 'top may not use test code of base'),
            ('base/src/base.cpp', '#include "../tests/base_fakes.h"', 'base may not use its own test code'),
            ('top/tests/b_tests.cpp', '#include "side/side.h"', 'test code of top may not use side'),
            # Uses the rows allow, by a path into another row's folders: from the including
            # file's folder, or climbing out of an include folder.
            ('top/tests/b_tests.cpp', '#include "../../base/tests/base_fakes.h"',
             'a path into the test code of base; share the file through its `<library>_testing` target, link '
             'that and include the file by its name'),
            ('top/tests/b_tests.cpp', '#include "../../base/testing/include/base_testing/shared_fakes.h"',
             'a path into the test code of base'),
            ('top/tests/b_tests.cpp', '#include <../../base/tests/base_fakes.h>', 'a path into the test code of base'),
            ('top/tests/b_tests.cpp', '#include "..\\..\\base\\tests\\base_fakes.h"',
             'a path into the test code of base'),
            ('top/src/top.cpp', '#include "../../base/include/base/base.h"',
             'a path into the code of base; link its target and include the file by its name'),
            ('top/include/top/top.h', '#include "../../../middle/include/middle/middle.h"',
             'a path into the code of middle'),
        ]
        for path, include, why in cases:
            with self.subTest(include=include, path=path):
                self.tree = dict(TREE)
                line = self.add_line(path, include)
                status, output = self.check()
                self.assertEqual(status, 1, output)
                self.assertIn(f'{path}:{line}: #include {include[9:]}: {why}', output)
                self.assertEqual(len(output.splitlines()), 1, output)

    def test_links_and_compiled_sources_are_named_by_their_cmake_line(self):
        cases = [
            ('middle/CMakeLists.txt', 'target_link_libraries(middle PRIVATE top)', 'middle links top: middle may not use top'),
            ('base/CMakeLists.txt', 'target_link_libraries(base PRIVATE SDL2::SDL2)', 'base links SDL2::SDL2: base may not use SDL'),
            ('middle/CMakeLists.txt', 'add_lib_test(middle_tests SOURCES tests/m.cpp ../side/src/side.cpp LIBS middle)',
             'middle_tests compiles side/src/side.cpp: test code of middle may not use side'),
        ]
        for path, line_text, why in cases:
            with self.subTest(line=line_text):
                self.tree = dict(TREE)
                self.tree['middle/tests/m.cpp'] = '#include "middle/middle.h"\n'
                line = self.add_line(path, line_text)
                status, output = self.check()
                self.assertEqual(status, 1, output)
                self.assertIn(f'{path}:{line}: {why}', output)

    def test_an_include_folder_into_another_row_is_named_unless_a_breach_holds_it(self):
        cases = [
            ('side/CMakeLists.txt', 'target_include_directories(side_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../top/tests)',
             'side_tests takes top/tests as an include folder: a path into the test code of top; link its target instead'),
            ('middle/CMakeLists.txt',
             'target_include_directories(middle SYSTEM PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/../base/src>)',
             'middle takes base/src as an include folder: a path into the code of base; link its target instead'),
        ]
        self.assert_each_line_refused(cases)
        breach = ('| file | uses | why it is still there |\n|---|---|---|\n'
                  '| `middle/CMakeLists.txt` | `base` | a reason |\n')
        status, output = self.check(breach)
        self.assertEqual(status, 0, output)
        # A target's own folders, and folders of no row (the build's), are no breach.
        self.tree = dict(TREE)
        self.add_line('middle/CMakeLists.txt', 'target_include_directories(middle PUBLIC include PRIVATE src ${GENERATED})')
        status, output = self.check()
        self.assertEqual(status, 0, output)

    def test_every_other_way_of_giving_an_include_folder_is_refused_too(self):
        # (where the line goes: first or last of the file, the line, the target named)
        into = '${CMAKE_CURRENT_SOURCE_DIR}/../top/tests'
        cases = [
            ('first', f'include_directories({into})', 'side'),
            ('first', f'include_directories(BEFORE SYSTEM {into})', 'side_tests'),
            ('first', f'set_property(DIRECTORY APPEND PROPERTY INCLUDE_DIRECTORIES {into})', 'side'),
            ('first', f'add_compile_options(-I{into})', 'side_tests'),
            ('last', f'set_property(TARGET side side_tests APPEND PROPERTY INCLUDE_DIRECTORIES {into})', 'side_tests'),
            ('last', f'set_property(TARGET side PROPERTY COMPILE_OPTIONS -Wall -I{into})', 'side'),
            ('last', f'set_target_properties(side PROPERTIES INTERFACE_INCLUDE_DIRECTORIES {into})', 'side'),
            ('last', f'set_target_properties(side PROPERTIES COMPILE_FLAGS "-O2 -I{into}")', 'side'),
            ('last', f'target_compile_options(side_tests PRIVATE -I{into})', 'side_tests'),
            ('last', f'target_compile_options(side_tests PRIVATE -isystem {into})', 'side_tests'),
            ('last', f'target_compile_options(side_tests PRIVATE -iquote{into})', 'side_tests'),
            ('last', f'target_compile_options(side_tests PRIVATE "SHELL:-I {into}")', 'side_tests'),
            ('last', f'target_compile_options(side_tests PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-I{into}>)', 'side_tests'),
            ('last', f'target_compile_options(side_tests PRIVATE /I{into})', 'side_tests'),
            ('last', f'set(CMAKE_CXX_FLAGS "${{CMAKE_CXX_FLAGS}} -I{into}")', 'side_tests'),
            ('last', f'set_source_files_properties(tests/side_tests.cpp PROPERTIES INCLUDE_DIRECTORIES {into})',
             'side_tests'),
            ('last', f'set_property(SOURCE src/side.cpp DIRECTORY . APPEND PROPERTY COMPILE_OPTIONS -I{into})', 'side'),
            ('last', f'target_sources(side_tests PUBLIC FILE_SET HEADERS TYPE HEADERS BASE_DIRS {into} FILES '
             'tests/side_tests.cpp)', 'side_tests'),
        ]
        for where, line_text, target in cases:
            with self.subTest(line=line_text):
                self.tree = dict(TREE)
                if where == 'first':
                    self.tree['side/CMakeLists.txt'] = line_text + '\n' + TREE['side/CMakeLists.txt']
                    line = 1
                else:
                    line = self.add_line('side/CMakeLists.txt', line_text)
                status, output = self.check()
                self.assertEqual(status, 1, output)
                self.assertIn(f'side/CMakeLists.txt:{line}: {target} takes top/tests as an include folder: a path '
                              'into the test code of top; link its target instead', output)
        # A folder's include folders pass to its subfolders' targets, made after them.
        self.tree = dict(TREE)
        write_tree(self.folder, self.tree)
        with open(os.path.join(self.folder, 'CMakeLists.txt'), 'w') as handle:
            handle.write('include_directories(side/src)\n' + ROOT_CMAKE)
        status, output = run(self.folder)
        self.assertEqual(status, 1, output)
        self.assertIn('CMakeLists.txt:1: middle takes side/src as an include folder: a path into the code of side',
                      output)
        self.assertNotIn('side takes side/src', output)
        # Own folders given these ways, options that give no folder and folders given after the
        # last target pass.
        self.tree = dict(TREE)
        self.tree['side/CMakeLists.txt'] = 'include_directories(include)\n' + TREE['side/CMakeLists.txt']
        self.add_line('side/CMakeLists.txt', 'target_compile_options(side PRIVATE -Iinclude -Wall -DX=1 -include x.h)')
        self.add_line('side/CMakeLists.txt', f'include_directories({into})')
        status, output = self.check()
        self.assertEqual(status, 0, output)

    def test_every_way_of_linking_is_checked_as_a_link(self):
        cases = [
            ('link_libraries(top)', 'link_libraries(top) links every target made after it; link each target by '
             'target_link_libraries'),
            ('set_property(TARGET middle APPEND PROPERTY LINK_LIBRARIES top)', 'middle links top: middle may not use top'),
            ('set_target_properties(middle PROPERTIES INTERFACE_LINK_LIBRARIES "base;top")',
             'middle links top: middle may not use top'),
            ('target_link_options(middle PRIVATE -Wall -ltop)', 'middle links -ltop through its link options; link it '
             'by target_link_libraries, where the table checks it'),
            ('target_link_options(middle PRIVATE "LINKER:--whole-archive,libtop.a")',
             'middle links libtop.a through its link options'),
            ('add_link_options(-l top)', 'add_link_options links -l top through its link options'),
            ('set_property(TARGET middle PROPERTY LINK_OPTIONS ${MIDDLE_EXTRA})',
             'middle has the link option ${MIDDLE_EXTRA}: a value the check cannot read'),
            ('add_library(base_fakes ALIAS base_testing)\ntarget_link_libraries(middle PRIVATE base_fakes)',
             'middle links base_fakes (an alias of base_testing): middle may not use test code of base'),
            # An imported target brings what it links of the tree with it.
            ('add_library(wrap INTERFACE IMPORTED)\n'
             'set_target_properties(wrap PROPERTIES INTERFACE_LINK_LIBRARIES base_testing)\n'
             'target_link_libraries(middle PRIVATE wrap)', 'middle links base_testing: middle may not use test code of base'),
            # An outside library the tables do not name.
            ('target_link_libraries(middle PRIVATE GTest::gtest)', 'middle links GTest::gtest: neither a target of the '
             'tree nor an outside library that the tables of docs/ARCHITECTURE.md name'),
            ('target_link_libraries(middle PRIVATE ${UNSET_LIBRARY})', 'middle links ${UNSET_LIBRARY}: a variable the '
             'check cannot read'),
        ]
        self.assert_each_line_refused([('middle/CMakeLists.txt', *case) for case in cases])
        # Link options that name no library, and outside libraries a table names, pass.
        self.tree = dict(TREE)
        self.add_line('middle/CMakeLists.txt', 'target_link_options(middle PRIVATE -fsanitize=address -Wl,-z,now)\n'
                      'target_link_libraries(middle PRIVATE Threads::Threads ${CMAKE_DL_LIBS})')
        status, output = self.check('| outside library | link targets |\n|---|---|\n| threads | Threads::Threads, dl |\n')
        self.assertEqual(status, 0, output)

    def test_an_include_through_a_symlinked_folder_is_checked_as_the_file_it_reaches(self):
        cases = [
            ({'middle/include/middle/peek': '../../../base/tests'}, 'middle/src/middle.cpp',
             '#include "middle/peek/base_fakes.h"', 'middle may not use test code of base'),
            ({'top/include/top/peek': '../../../base/tests'}, 'top/tests/b_tests.cpp', '#include <top/peek/base_fakes.h>',
             'a path into the test code of base'),
            ({'middle/src/base.h': '../../base/include/base/base.h'}, 'middle/src/middle.cpp', '#include "base.h"',
             'a path into the code of base'),
        ]
        for links, path, include, why in cases:
            with self.subTest(include=include):
                self.tree = dict(TREE)
                line = self.add_line(path, include)
                status, output = self.check(links=links)
                self.assertEqual(status, 1, output)
                self.assertIn(f'{path}:{line}: {include}: {why}', output)
                shutil.rmtree(self.folder)
                os.makedirs(self.folder)
        # A symlinked include folder is the folder it points to.
        self.tree = dict(TREE)
        line = self.add_line('middle/CMakeLists.txt', 'target_include_directories(middle PRIVATE ext)')
        status, output = self.check(links={'middle/ext': '../base/src'})
        self.assertEqual(status, 1, output)
        self.assertIn(f'middle/CMakeLists.txt:{line}: middle takes base/src as an include folder', output)

    def test_links_through_generator_expressions_are_read_or_refused(self):
        cases = [
            ('target_link_libraries(middle PRIVATE $<$<PLATFORM_ID:Windows>:top>)', 'middle links top: middle may not use top'),
            ('target_link_libraries(middle PRIVATE $<$<NOT:$<CONFIG:Debug>>:base;top>)', 'middle links top: middle may not use top'),
            ('target_link_libraries(middle PRIVATE $<IF:$<BOOL:${X}>,base,SDL2::SDL2>)',
             'middle links SDL2::SDL2: middle may not use SDL'),
            ('target_link_libraries(middle PRIVATE $<LINK_ONLY:top>)', 'middle links top: middle may not use top'),
            ('target_link_libraries(middle PRIVATE $<TARGET_PROPERTY:top,NAME>)',
             'middle links $<TARGET_PROPERTY:top,NAME>: a generator expression the check cannot read'),
        ]
        self.assert_each_line_refused([('middle/CMakeLists.txt', *case) for case in cases])
        self.tree = dict(TREE)
        self.add_line('top/CMakeLists.txt', 'target_link_libraries(top PRIVATE $<$<PLATFORM_ID:Linux>:base>)')
        status, output = self.check()
        self.assertEqual(status, 0, output)

    def test_an_include_of_a_macro_is_checked_as_the_header_it_names(self):
        self.tree['middle/include/middle/choice.h'] = '#pragma once\n#define MIDDLE_WINDOW <SDL.h>\n'
        self.add_line('middle/CMakeLists.txt', 'target_compile_definitions(middle PRIVATE MIDDLE_UP="top/top.h")')
        cases = [
            ('#include MIDDLE_WINDOW', '#include MIDDLE_WINDOW (<SDL.h>): middle may not use SDL'),
            ('#include MIDDLE_UP', '#include MIDDLE_UP ("top/top.h"): middle may not use top'),
            ('#include MIDDLE_NOWHERE', '#include MIDDLE_NOWHERE: the tree defines no header name for the macro'),
        ]
        tree = dict(self.tree)
        for include, why in cases:
            with self.subTest(include=include):
                self.tree = dict(tree)
                line = self.add_line('middle/src/middle.cpp', include)
                status, output = self.check()
                self.assertEqual(status, 1, output)
                self.assertIn(f'middle/src/middle.cpp:{line}: {why}', output)
                self.assertEqual(len(output.splitlines()), 1, output)
        # An outside library's macro (FreeType's) after the outside header that defines it.
        self.tree = dict(tree)
        self.add_line('middle/src/middle.cpp', '#include <ft2build.h>\n#include FT_FREETYPE_H')
        status, output = self.check()
        self.assertEqual(status, 0, output)

    def test_a_loop_of_cmake_files_is_named_not_followed(self):
        cases = [
            ('middle/CMakeLists.txt', 'add_subdirectory(.)',
             'middle/CMakeLists.txt is read again while it is being read (middle/CMakeLists.txt -> '
             'middle/CMakeLists.txt)'),
            ('middle/more.cmake', 'include(${CMAKE_CURRENT_LIST_DIR}/more.cmake)',
             'middle/more.cmake is read again while it is being read'),
        ]
        for path, line_text, why in cases:
            with self.subTest(line=line_text):
                self.tree = dict(TREE)
                self.tree['middle/more.cmake'] = ''
                self.add_line('middle/CMakeLists.txt', 'include(more.cmake)')
                line = self.add_line(path, line_text)
                status, output = self.check()
                self.assertEqual(status, 1, output)
                self.assertIn(f'{path}:{line}: {why}', output)
                self.assertNotIn('Traceback', output)

    def test_targets_and_files_must_have_rows(self):
        self.add_line('middle/CMakeLists.txt', 'add_library(middle_extra STATIC src/middle.cpp)')
        self.tree['stray/stray.cpp'] = 'int x;\n'
        status, output = self.check()
        self.assertEqual(status, 1, output)
        self.assertIn('middle/CMakeLists.txt:3: target middle_extra: not listed under the targets of middle', output)
        self.assertIn('stray/stray.cpp:1: source file: no row of the table', output)
        self.tree['top/CMakeLists.txt'] = self.tree['top/CMakeLists.txt'].replace('add_executable(top_tool', '#')
        status, output = self.check()
        self.assertIn('target top_tool of top: no CMake file defines it', output)

    def test_open_breaches_are_tolerated_in_their_file_only_and_must_stay_true(self):
        breach = ('| file | uses | why it is still there |\n|---|---|---|\n'
                  '| `middle/src/middle.cpp` | OS | a reason |\n')
        line = self.add_line('middle/src/middle.cpp', '#include <unistd.h>')
        status, output = self.check(breach)
        self.assertEqual(status, 0, output)
        self.assertIn('1 of them open breaches', output)
        self.add_line('middle/include/middle/middle.h', '#include <unistd.h>')
        status, output = self.check(breach)
        self.assertEqual(status, 1, output)
        self.assertIn('middle/include/middle/middle.h:3: #include <unistd.h>: middle may not use OS', output)
        self.assertNotIn(f'middle/src/middle.cpp:{line}', output)
        self.tree = dict(TREE)
        status, output = self.check(breach)
        self.assertEqual(status, 1, output)
        self.assertIn('open breach: middle/src/middle.cpp has no use of OS that the table forbids', output)

    def test_a_section_says_what_its_row_may_use(self):
        write_tree(self.folder, self.tree)
        doc = os.path.join(self.folder, 'docs', 'ARCHITECTURE.md')
        with open(doc) as handle:
            text = handle.read()
        with open(doc, 'w') as handle:
            handle.write(text.replace('  what that may use).', '  SDL).'))
        status, output = run(self.folder)
        self.assertEqual(status, 1, output)
        line = text.split('\n').index('- **May use:** `base` (and through it') + 1
        self.assertIn(f'docs/ARCHITECTURE.md:{line}: the section of middle says it may use SDL, base; '
                      'the table says base', output)

    def test_a_file_that_is_not_utf8_is_named_with_its_line(self):
        cases = [
            ('middle/src/middle.cpp', 'middle/src/middle.cpp:2: byte 0xff is not UTF-8'),
            ('middle/CMakeLists.txt', 'middle/CMakeLists.txt:3: byte 0xff is not UTF-8'),
        ]
        for path, why in cases:
            with self.subTest(path=path):
                write_tree(self.folder, self.tree)
                with open(os.path.join(self.folder, path), 'ab') as handle:
                    handle.write(b'// caf\xff\n')
                status, output = run(self.folder)
                self.assertEqual(status, 1, output)
                self.assertIn(why, output)
                self.assertNotIn('Traceback', output)
        # The document that holds the tables stops the check.
        write_tree(self.folder, self.tree)
        with open(os.path.join(self.folder, 'docs', 'ARCHITECTURE.md'), 'ab') as handle:
            handle.write(b'caf\xe9\n')
        result = subprocess.run([sys.executable, CHECK, '--root', self.folder], capture_output=True, text=True)
        self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
        line = LAYERS.format(breaches='').count('\n') + 1
        self.assertIn(f'docs/ARCHITECTURE.md:{line}: byte 0xe9 is not UTF-8; the document must be UTF-8',
                      result.stderr)
        self.assertNotIn('Traceback', result.stderr)

    def test_a_malformed_table_stops_the_check(self):
        write_tree(self.folder, self.tree)
        doc = os.path.join(self.folder, 'docs', 'ARCHITECTURE.md')
        with open(doc) as handle:
            text = handle.read()
        for old, new, why in [('| `middle`, SDL |', '| `side`, SDL |', 'top names side, which is not above it'),
                              ('| library |', '| layer |', 'no table whose header begins'),
                              ('| `base` | library |', '| `base` | lib |', 'kind "lib" of base')]:
            with self.subTest(why=why):
                with open(doc, 'w') as handle:
                    handle.write(text.replace(old, new))
                result = subprocess.run([sys.executable, CHECK, '--root', self.folder], capture_output=True, text=True)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertIn(why, result.stderr)


def copy_tree(destination):
    """The parts of this tree the check reads: sources, CMake files and the documents."""
    def ignore(folder, names):
        rel = os.path.relpath(folder, ROOT)
        skipped = {name for name in names if name.startswith('.') or (rel == '.' and name.startswith('build'))}
        for name in names:
            path = os.path.join(folder, name)
            if not os.path.isdir(path) and not name.endswith(('.c', '.cc', '.cpp', '.h', '.hpp', '.inc', '.cmake',
                                                              '.md', 'CMakeLists.txt')):
                skipped.add(name)
        return skipped
    shutil.copytree(ROOT, destination, ignore=ignore)


class ThisTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix='check-layers-tree-')
        cls.copy = os.path.join(cls.folder, 'tree')
        copy_tree(cls.copy)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_this_tree_passes(self):
        status, output = run(ROOT)
        self.assertEqual(status, 0, output)

    def test_a_forbidden_include_added_by_hand_is_named(self):
        before_status, before = run(self.copy)
        # The renderer core must not reach the runtime.
        path = 'renderer/src/hle/state.cpp'
        with open(os.path.join(self.copy, path)) as handle:
            lines = handle.read().split('\n')
        at = next(i for i, line in enumerate(lines) if line.startswith('#include')) + 1
        lines.insert(at, '#include "guestos/guest_memory.h"')
        with open(os.path.join(self.copy, path), 'w') as handle:
            handle.write('\n'.join(lines))
        status, output = run(self.copy)
        self.assertEqual(status, 1, output)
        added = f'{path}:{at + 1}: #include "guestos/guest_memory.h": prism may not use guestos'
        self.assertIn(added, output.splitlines())
        # Nothing else changes: the copy reports what this tree reports, and the added line.
        def uses(text):
            return {line for line in text.splitlines() if not line.startswith('check-layers:')}
        self.assertEqual(uses(output) - {added}, uses(before), before_status)

    def test_googletest_linked_into_the_shipped_program_is_named(self):
        path = os.path.join(self.copy, 'src', 'main', 'CMakeLists.txt')
        with open(path) as handle:
            text = handle.read()
        try:
            with open(path, 'a') as handle:
                handle.write('target_link_libraries(Tvn2Quorixiled PRIVATE GTest::gtest)\n')
            status, output = run(self.copy)
            self.assertEqual(status, 1, output)
            line = text.count('\n') + 1
            self.assertIn(f'src/main/CMakeLists.txt:{line}: Tvn2Quorixiled links GTest::gtest: quorix_entry may not use '
                          'GoogleTest', output)
        finally:
            with open(path, 'w') as handle:
                handle.write(text)


if __name__ == '__main__':
    unittest.main()
