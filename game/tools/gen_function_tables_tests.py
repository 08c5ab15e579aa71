#!/usr/bin/env python3
"""Runs the function-table generator on small sources in a temporary folder: every malformed form
fails the run naming its file and line, the accepted forms pass, and so do the game's own sources.

Usage: gen_function_tables_tests.py <generator> <game folder>
"""
import glob
import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR = None
GAME_DIR = None

SECTIONS = "0 0x1000 0x80000400 0x50\n1 0x1050 0x80000450 0x10000\n2 0x20000 0x80100000 0x1000\n"
GOOD = "void func_80000450(std::uint8_t* rdram, GuestContext* ctx) {\n}\n"


class Generator(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name
        self.write("sections.txt", SECTIONS)

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, name, text):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def run_generator(self, inputs, checks=()):
        args = [sys.executable, GENERATOR, "--sections", os.path.join(self.root, "sections.txt"),
                "--out", os.path.join(self.root, "out")]
        for c in checks:
            args += ["--check", c]
        return subprocess.run(args + list(inputs), capture_output=True, text=True)

    def table(self):
        with open(os.path.join(self.root, "out", "section_tables.inc"), encoding="utf-8") as f:
            return f.read()

    def assert_fails_at(self, result, path, line, words):
        self.assertNotEqual(result.returncode, 0, result.stderr)
        self.assertIn(f"{path}:{line}: error: ", result.stderr)
        self.assertIn(words, result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.root, "out")), "nothing is written on failure")

    def test_malformed_definitions_fail_naming_file_and_line(self):
        cases = [
            ("brace on the next line", "void func_80000460(std::uint8_t* rdram, GuestContext* ctx)\n{\n}\n"),
            ("parameters over two lines", "void func_80000460(std::uint8_t* rdram,\n    GuestContext* ctx) {\n}\n"),
            ("internal linkage", "static void func_80000460(std::uint8_t* rdram, GuestContext* ctx) {\n}\n"),
            ("indented", "    void func_80000460(std::uint8_t* rdram, GuestContext* ctx) {\n}\n"),
            ("lower-case digits", "void func_8000046c(std::uint8_t* rdram, GuestContext* ctx) {\n}\n"),
            ("nine digits", "void func_800004600(std::uint8_t* rdram, GuestContext* ctx) {\n}\n"),
            ("space before the list", "void func_80000460 (std::uint8_t* rdram, GuestContext* ctx) {\n}\n"),
            ("other parameter types", "void func_80000460(uint8_t* rdram, GuestContext* ctx) {\n}\n"),
            ("no space before the brace", "void func_80000460(std::uint8_t* rdram, GuestContext* ctx){\n}\n"),
            ("inline", "inline void func_80000460(std::uint8_t* rdram, GuestContext* ctx) {\n}\n"),
            ("return type on the line before", "void\nfunc_80000460(std::uint8_t* rdram, GuestContext* ctx) {\n}\n"),
            ("an attribute", "[[maybe_unused]] void func_80000460(std::uint8_t* rdram, GuestContext* ctx) {\n}\n"),
            ("a comment between type and name",
             "void /* entry */ func_80000460(std::uint8_t* rdram, GuestContext* ctx) {\n}\n"),
            ("two definitions on one line",
             "void func_80000460(std::uint8_t* rdram, GuestContext* ctx) {} "
             "void func_80000470(std::uint8_t* rdram, GuestContext* ctx) {}\n"),
        ]
        for label, text in cases:
            with self.subTest(label):
                path = self.write("section1/a.cpp", GOOD + "\n" + text)
                self.assert_fails_at(self.run_generator([path]), path, 4, "not in the form")

    def test_a_size_line_must_stand_directly_above_its_definition(self):
        cases = [
            ("blank line between", "// @size 0x20\n\nvoid func_80000460(std::uint8_t* rdram, GuestContext* ctx) {\n}\n",
             "directly above"),
            ("comment between", "// @size 0x20\n// the routine\nvoid func_80000460(std::uint8_t* r, GuestContext* c) {\n}\n",
             "directly above"),
            ("at the end of the file", "// @size 0x20\n", "directly above"),
            ("above other code", "// @size 0x20\nint x = 0;\n", "directly above"),
            ("malformed number", "// @size 0x2G\nvoid func_80000460(std::uint8_t* rdram, GuestContext* ctx) {\n}\n",
             "malformed size annotation"),
            ("indented", "    // @size 0x20\nvoid func_80000460(std::uint8_t* rdram, GuestContext* ctx) {\n}\n",
             "malformed size annotation"),
        ]
        for label, text, words in cases:
            with self.subTest(label):
                path = self.write("section1/a.cpp", GOOD + "\n" + text)
                self.assert_fails_at(self.run_generator([path]), path, 4, words)

    def test_a_repeated_name_fails_at_its_second_definition(self):
        first = self.write("section1/a.cpp", GOOD)
        again = self.write("section1/b.cpp", "// x\n" + GOOD)
        result = self.run_generator([first, again])
        self.assert_fails_at(result, again, 2, "func_80000450 is defined twice")
        self.assertIn(f"{first}:1", result.stderr)

        # The same name as a runtime routine of another section.
        listed = self.write("section2/runtime_routines.txt", "0x80100000 func_80000450\n")
        first = self.write("section1/a.cpp", GOOD)
        os.remove(again)
        self.assert_fails_at(self.run_generator([first, listed]), listed, 1, "defined twice")

    def test_a_definition_outside_the_section_sources_fails(self):
        section_source = self.write("section1/a.cpp", GOOD)
        for name in ("src/glue.cpp", "section1/helpers.h"):
            with self.subTest(name):
                other = self.write(name, "#pragma once\nvoid func_80000460(std::uint8_t* rdram, GuestContext* ctx) {\n}\n")
                self.assert_fails_at(self.run_generator([section_source], [other]), other, 2,
                                     "defined only in a section folder's .cpp file")
                os.remove(other)

    def test_accepted_forms_are_registered_with_their_sizes(self):
        path = self.write("section1/a.cpp", "\n".join([
            "// A comment above a definition is fine.",
            "void func_80000450(std::uint8_t* /*rdram*/, GuestContext* ctx) {",
            "    func_80000460(rdram, ctx);",
            "    return func_80000460(rdram, ctx);",
            "}",
            "void func_80000458(std::uint8_t* rdram, GuestContext* ctx);",
            "// @size 0x1C",
            "void func_80000460(std::uint8_t* rdram, GuestContext* ctx) { call(rdram, ctx, func_80000450); }",
            "",
        ]))
        other = self.write("include/decl.h", "void func_80000450(std::uint8_t* rdram, GuestContext* ctx);\n")
        result = self.run_generator([path], [other])
        self.assertEqual(result.returncode, 0, result.stderr)
        table = self.table()
        self.assertIn("{func_80000450, 0x0u, 0x0u},", table)
        self.assertIn("{func_80000460, 0x10u, 0x1Cu},", table)
        self.assertNotIn("func_80000458", table)

    def test_the_folder_holding_a_source_names_its_section(self):
        # A checkout inside a folder named like another section keeps each source's own section.
        path = self.write("section2/checkout/game/section1/a.cpp", GOOD)
        result = self.run_generator([path])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("{func_80000450, 0x0u, 0x0u},", self.table())

    def test_a_subject_folder_keeps_the_section_of_the_folder_above(self):
        # sectionN/<subject>/file.cpp belongs to section N, nested in another section's checkout too.
        cases = [
            ("section1/menu/a.cpp", "{func_80000450, 0x0u, 0x0u},"),
            ("section2/checkout/game/section1/menu/a.cpp", "{func_80000450, 0x0u, 0x0u},"),
        ]
        for name, entry in cases:
            with self.subTest(name):
                path = self.write(name, GOOD)
                listed = self.write(os.path.normpath(os.path.join(os.path.dirname(name), "..", "runtime_routines.txt")),
                                    "0x80000460 runtime_stub\n")
                result = self.run_generator([path, listed])
                self.assertEqual(result.returncode, 0, result.stderr)
                table = self.table()
                self.assertIn(entry, table)
                self.assertIn("{runtime_stub, 0x10u, 0x0u},", table)
                self.assertIn("const quorix::FunctionTableEntry section1_funcs[]", table)
                self.assertNotIn("section2_funcs[]", table)

        # A section's routines may be spread over its subject folders; their order holds per file.
        first = self.write("section1/core/a.cpp", GOOD)
        second = self.write("section1/drawers/b.cpp", "// @size 0x8\nvoid func_80000470(std::uint8_t* rdram, GuestContext* ctx) {\n}\n")
        result = self.run_generator([second, first])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("{func_80000450, 0x0u, 0x0u},\n    {func_80000470, 0x20u, 0x8u},", self.table())

    def test_a_source_outside_a_section_or_its_subject_folders_fails(self):
        # Two folders down, or in no section folder at all, the file's section is unknown.
        for name in ("section1/menu/more/a.cpp", "game/a.cpp", "a.cpp"):
            with self.subTest(name):
                path = self.write(name, GOOD)
                result = self.run_generator([path])
                self.assertNotEqual(result.returncode, 0, result.stderr)
                self.assertIn(f"{path}: error: translated sources live in a folder named sectionN", result.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.root, "out")), "nothing is written on failure")
                os.remove(path)
        listed = self.write("lists/runtime_routines.txt", "0x80000460 runtime_stub\n")
        result = self.run_generator([listed])
        self.assertNotEqual(result.returncode, 0, result.stderr)
        self.assertIn(f"{listed}: error: a runtime routine list lives in a folder named sectionN", result.stderr)

    def test_the_game_sources_pass(self):
        with open(os.path.join(GAME_DIR, "sections.txt"), encoding="utf-8") as f:
            self.write("sections.txt", f.read())
        inputs = glob.glob(os.path.join(GAME_DIR, "section*", "**", "*.cpp"), recursive=True)
        inputs += glob.glob(os.path.join(GAME_DIR, "section*", "**", "runtime_routines.txt"), recursive=True)
        checks = [p for pattern in ("src/**/*.cpp", "src/**/*.h", "include/**/*.h", "section*/**/*.h")
                  for p in glob.glob(os.path.join(GAME_DIR, pattern), recursive=True)]
        result = self.run_generator(inputs, checks)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("func_80000400", self.table())


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    GENERATOR, GAME_DIR = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
