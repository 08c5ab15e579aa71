#!/usr/bin/env python3
"""Tests of scripts/check-format on a small tree written here.

    python3 scripts/tests/check_format_tests.py [-v]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CHECK = os.path.join(ROOT, 'scripts', 'check-format')

LAID_OUT = 'int add(int a, int b) {\n    return a + b;\n}\n'
MISLAID = 'int  add( int a,int b ){return a+b;}\n'


class CheckFormat(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='check_format_')
        shutil.copy(os.path.join(ROOT, '.clang-format'), self.root)
        self.write('src/add.cpp', LAID_OUT)
        # Build folders are not the project's sources.
        self.write('build/gen/made.cpp', MISLAID)

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, name, text):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w') as f:
            f.write(text)

    def run_check(self, *args):
        return subprocess.run([sys.executable, CHECK, '--root', self.root, *args], capture_output=True, text=True)

    def test_a_laid_out_tree_passes_and_a_mislaid_file_is_named(self):
        self.assertEqual(self.run_check().returncode, 0)
        self.write('src/sub/mislaid.h', MISLAID)
        result = self.run_check()
        self.assertEqual(result.returncode, 1)
        self.assertIn('src/sub/mislaid.h: not laid out', result.stderr)
        self.assertNotIn('add.cpp', result.stderr)
        self.assertNotIn('made.cpp', result.stderr)

    def test_fix_rewrites_only_the_files_that_differ(self):
        self.write('src/mislaid.cpp', MISLAID)
        self.assertEqual(self.run_check('--fix').returncode, 0)
        with open(os.path.join(self.root, 'src/mislaid.cpp')) as f:
            self.assertEqual(f.read(), LAID_OUT)
        self.assertEqual(self.run_check().returncode, 0)

    def test_a_tree_without_a_style_is_refused(self):
        os.remove(os.path.join(self.root, '.clang-format'))
        result = self.run_check()
        self.assertEqual(result.returncode, 2)
        self.assertIn('no .clang-format', result.stderr)

    def test_this_tree_is_laid_out(self):
        result = subprocess.run([sys.executable, CHECK], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == '__main__':
    unittest.main()
