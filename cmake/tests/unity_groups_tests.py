#!/usr/bin/env python3
"""The unity batch grouping on small sources in a temporary folder: sources that could change
what another means share no batch, the others do, and the build-time check catches an edit that
makes a batch clash.

Usage: unity_groups_tests.py <cmake/unity_groups.py>
"""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None


class Grouping(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, name, text):
        path = os.path.join(self.root, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def run_script(self, sources, *extra, size=8):
        args = [sys.executable, SCRIPT, "--target", "t", "--size", str(size), "--root", self.root,
                "--groups", os.path.join(self.root, "out", "groups.txt")]
        if "--check" not in extra:
            args += ["--batch-dir", os.path.join(self.root, "out")]
        return subprocess.run(args + list(extra) + sources, capture_output=True, text=True)

    def groups(self, sources, size=8):
        result = self.run_script(sources, size=size)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(self.root, "out", "groups.txt"), encoding="utf-8") as f:
            return [[os.path.basename(p) for p in line.strip().split("|")] for line in f if line.strip()]

    def together(self, a, b):
        sources = [self.write("a.cpp", a), self.write("b.cpp", b)]
        return self.groups(sources) == [["a.cpp", "b.cpp"]]

    def test_sources_that_could_change_each_other_share_no_batch(self):
        apart = [
            ("file-local overloads of one name: a call in b would take a's",
             "namespace { int step(long v) { return 1; } }\n",
             "namespace { int step(int v) { return 2; } }\nint r = step(3L);\n"),
            ("a function of a that b names",
             "static int helper(int v) { return v; }\n",
             "int other() { return helper(2); }\n"),
            ("a lambda object of a that b calls",
             "namespace { const auto next = [](int v) { return v + 1; }; }\n",
             "int next(double v);\nint r = next(2);\n"),
            ("a class of a that b names for one of a header's",
             "struct Recorder { int n; };\n",
             "using namespace trellis_test;\nint f() { Recorder r; return 0; }\n"),
            ("one variable name in both",
             "namespace { constexpr int record = 1; }\n",
             "namespace { constexpr int record = 2; }\n"),
            ("a later declarator of one declaration in both",
             "namespace { constexpr int other = 1, idle = 2; }\n",
             "namespace { constexpr int first = 1, second = 2, idle = 3; }\n"),
            ("one enumerator name in both",
             "enum Kind { first, second };\n",
             "namespace { constexpr int second = 2; }\n"),
            ("one namespace alias for two namespaces",
             "namespace sf = tvn2::play::slot_field;\n",
             "namespace sf = tvn2::scene_node;\n"),
            ("a namespace alias of a that b names for a function it finds by a directive",
             "namespace sw = tvn2::menu::drawers::swatch;\n",
             "using namespace tvn2;\nvoid f() { sw(0, 1, 2); }\n"),
            ("a macro of a that b uses",
             "#define SLOT_COUNT 4\n",
             "int slots[SLOT_COUNT];\n"),
            ("directives that cannot be ordered",
             "using namespace tvn2::menu;\n",
             "using namespace tvn2::play;\n"),
            ("a using-declaration of a function",
             "using tvn2::play::distance;\n",
             "int d = 1;\n"),
            ("a free operator for a type a does not define",
             "bool operator==(const tvn2::Point& a, const tvn2::Point& b) { return true; }\n",
             "int x;\n"),
            ("a PrintTo for a type a does not define",
             "namespace tvn2 { void PrintTo(const Point& p, std::ostream* os) {} }\n",
             "int x;\n"),
        ]
        for why, a, b in apart:
            with self.subTest(why):
                self.assertFalse(self.together(a, b))

    def test_sources_that_cannot_see_each_other_share_a_batch(self):
        shared = [
            ("different helpers",
             "namespace { int twice(int v) { return 2 * v; } }\nTEST(A, B) { EXPECT_EQ(twice(1), 2); }\n",
             "namespace { int thrice(int v) { return 3 * v; } }\nTEST(A, C) { EXPECT_EQ(thrice(1), 3); }\n"),
            ("a's helper named only in b's comments and strings",
             "static int helper(int v) { return v; }\n",
             "// helper is not called here\nconst char* s = \"helper(\";\nconst char* r = R\"x(helper()\n)x\";\n"),
            ("one namespace alias for one namespace, one class by using-declaration",
             "namespace sf = tvn2::play::slot_field;\nusing tvn2_testing::PlayFixture;\n",
             "namespace sf = tvn2::play::slot_field;\nusing tvn2_testing::PlayFixture;\n"),
            ("operators and PrintTo of their own types, and class members",
             "namespace { struct Entry { bool operator==(const Entry&) const = default; };\n"
             "void PrintTo(const Entry& e, std::ostream* os) {} }\n",
             "class Fixture : public ::testing::Test { void record(int v) {} };\n"),
            ("fixtures and tests of the same suite name",
             "class Walk : public Base {};\nTEST_F(Walk, Turns) {}\n",
             "TEST(Walk2, Turns) { int b = 2; }\n"),
        ]
        for why, a, b in shared:
            with self.subTest(why):
                self.assertTrue(self.together(a, b))

    def test_headers_parsed_after_a_source_count_as_the_next_sources_code(self):
        self.write("support.h", "#pragma once\ninline int next() { return stream(1); }\n")
        self.write("macros.h", "#pragma once\n#define SLOTS 4\n")
        a = "namespace { constexpr int stream = 2; }\n"
        self.assertFalse(self.together(a, '#include "support.h"\nint x;\n'),
                         "support.h is parsed after a's stream when only b includes it")
        self.assertTrue(self.together('#include "support.h"\n' + a, '#include "support.h"\nint x;\n'),
                        "a header both include is parsed before either's own names")
        self.assertFalse(self.together('#include "macros.h"\nint a;\n', "int b[SLOTS];\n"),
                         "a macro of a header only a includes would expand in b")
        self.write("first.h", "#pragma once\nnamespace t { inline int colour() { return 1; } }\n")
        self.write("second.h", "#pragma once\nnamespace t { inline int colour() { return 2; } }\n")
        self.assertFalse(self.together('#include "first.h"\nint a;\n', '#include "second.h"\nint b;\n'),
                         "two headers that define one name of one namespace")
        self.write("named.h", "#pragma once\nnamespace far { inline int slot() { return 1; } }\n")
        self.assertTrue(self.together('#include "named.h"\nint a;\n', "int f() { int slot = 2; return slot; }\n"),
                        "a header's names in a namespace b never names are not found by b")

    def test_public_names_are_declared_once_for_every_source(self):
        a = self.write("a.cpp", "void func_80001000(std::uint8_t* rdram, GuestContext* ctx) {}\n")
        b = self.write("b.cpp", "void func_80002000(std::uint8_t* rdram, GuestContext* ctx) { func_80001000(rdram, ctx); }\n")
        self.assertEqual(self.groups([a, b]), [])
        result = self.run_script([a, b], "--public", "func_[0-9A-F]{8}")
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(self.root, "out", "groups.txt"), encoding="utf-8") as f:
            self.assertEqual(f.read().count("|"), 1)

    def test_each_source_sees_only_its_own_directives_and_the_sources_keep_their_order(self):
        sources = [self.write("plain.cpp", "int x;\n"),
                   self.write("base.cpp", "using namespace tvn2;\n"),
                   self.write("play.cpp", "using namespace tvn2;\nusing namespace tvn2::play;\n"),
                   self.write("fewer.cpp", "int y;\n")]
        self.assertEqual(self.groups(sources), [["plain.cpp", "base.cpp", "play.cpp"]],
                         "fewer.cpp after play.cpp would see play.cpp's directives")
        with open(os.path.join(self.root, "out", "t_unity_0.cpp"), encoding="utf-8") as f:
            text = f.read()
        self.assertEqual([line.split("/")[-1] for line in text.splitlines() if line.startswith("#include")],
                         ['plain.cpp"', 'base.cpp"', 'play.cpp"'])

    def test_batches_hold_at_most_size_sources_and_single_sources_stay_alone(self):
        sources = [self.write(f"s{n}.cpp", f"int v{n};\n") for n in range(5)]
        sources.append(self.write("alone.cpp", "int v4;\n"))
        self.assertEqual(self.groups(sources, size=2), [["s0.cpp", "s1.cpp"], ["s2.cpp", "s3.cpp"]])

    def test_the_check_passes_a_sound_grouping_and_regroups_after_a_clashing_edit(self):
        a = self.write("a.cpp", "namespace { int twice(int v) { return 2 * v; } }\n")
        b = self.write("b.cpp", "int thrice(int v) { return 3 * v; }\n")
        self.assertEqual(self.groups([a, b]), [["a.cpp", "b.cpp"]])
        stamp = os.path.join(self.root, "out", "checked.stamp")
        result = self.run_script([a, b], "--check", "--stamp", stamp)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(os.path.exists(stamp))
        os.remove(stamp)

        self.write("b.cpp", "int thrice(int v) { return 3 * v; }\nint six = twice(3);\n")
        result = self.run_script([a, b], "--check", "--stamp", stamp)
        self.assertEqual(result.returncode, 1)
        self.assertIn("a.cpp declares `twice`, which b.cpp names", result.stderr)
        self.assertIn("run the build again", result.stderr)
        self.assertFalse(os.path.exists(stamp))
        with open(os.path.join(self.root, "out", "groups.txt"), encoding="utf-8") as f:
            self.assertEqual(f.read(), "", "the new grouping keeps the two apart")
        result = self.run_script([a, b], "--check", "--stamp", stamp)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_the_project_sources_scan_without_error(self):
        top = os.path.dirname(os.path.dirname(os.path.abspath(SCRIPT)))
        sources = []
        for folder in ("game/tests", "lib/QuorixFrontend/quorixui/src"):
            for dirpath, _, files in os.walk(os.path.join(top, folder)):
                sources += [os.path.join(dirpath, f) for f in sorted(files) if f.endswith(".cpp")]
        self.assertGreater(len(sources), 10)
        self.groups(sources)


if __name__ == "__main__":
    SCRIPT = os.path.abspath(sys.argv.pop(1))
    unittest.main()
