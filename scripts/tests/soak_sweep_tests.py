#!/usr/bin/env python3
"""Tests of scripts/soak-sweep: sweeps over a stand-in soak program written here, whose seeds
pass, breach, write a guard line or crash.

    python3 scripts/tests/soak_sweep_tests.py [-v]
"""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SWEEP = os.path.join(ROOT, 'scripts', 'soak-sweep')

# Plays `tvn2_ai_match_soak 1 SEED FRAMES` as the soak prints it: seed 3 breaches, seed 5 writes
# the play code's guard line (and the soak's line that follows it), seed 6 dies as a sanitizer
# fault does; seed 2 alone runs action handler 143. Seeds 9-13 are not played or play nothing
# of note: 9 exits at once with nothing written (as /bin/true would), 10 plays but writes no
# summary, 11 plays fewer frames than asked, 12 hangs (its child too), 13 ends no match.
PROGRAM = '''\
#!/usr/bin/env python3
import subprocess, sys, time
seed = int(sys.argv[2])
if seed == 3:
    print("seed 3, frame 10: position (600.0, 0.0) off the ring in action 1 of slot 0", file=sys.stderr)
    sys.exit(1)
if seed == 5:
    print("[play] slot 0: the action step asked to run again more than 16 times in a frame", file=sys.stderr)
    print("seed 5, frame 7: the play code reported guest data it could not follow", file=sys.stderr)
    sys.exit(1)
if seed == 6:
    print("==42==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x1", file=sys.stderr)
    sys.exit(1)
if seed == 9:
    sys.exit(0)
if seed == 12:
    subprocess.Popen(["sleep", "120"])
    time.sleep(120)
matches = 0 if seed == 13 else 2
print("seed %d: %s frames, %d matches ended" % (seed, 7 if seed == 11 else sys.argv[3], matches))
if seed == 10:
    sys.exit(0)
print("endings:" + ("" if seed == 13 else " 0x4000=1 0x8000=1"))
print("command handlers (vram=runs): 8010DF38=5 8010DF54=0")
print("action handlers (id=runs): 1=4 143=%d" % (1 if seed == 2 else 0))
'''


class SoakSweep(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.program = os.path.join(self.dir.name, 'soak')
        with open(self.program, 'w') as f:
            f.write(PROGRAM)
        os.chmod(self.program, 0o755)

    def tearDown(self):
        self.dir.cleanup()

    def sweep(self, *args, program=None):
        # The time-out only ends a sweep that hangs, which is a failure of its own.
        p = subprocess.run([sys.executable, SWEEP, '--program', program or self.program, '--jobs', '2', *args],
                           capture_output=True, text=True, timeout=60)
        return p.returncode, p.stdout, p.stderr

    def row(self, out, seeds):
        for line in out.splitlines():
            cells = [c.strip() for c in line.strip('|').split('|')]
            if cells and cells[0] == seeds:
                return cells[1:]
        self.fail(f'no row {seeds} in\n{out}')

    # The cells of a row: played, not played, breaches, guard lines, matches, no match, command
    # handlers run, action handlers run.

    def test_each_range_counts_its_breaches_guard_lines_and_handlers(self):
        rc, out, _ = self.sweep('--first', '1', '--last', '8', '--range', '4', '--frames', '100')
        self.assertEqual(rc, 1, out)
        self.assertEqual(self.row(out, '1-4'), ['4', '0', '1', '0', '6', '0', '1 of 2', '2 of 2'])
        self.assertEqual(self.row(out, '5-8'), ['4', '0', '1', '1', '4', '0', '1 of 2', '1 of 2'])
        self.assertEqual(self.row(out, 'all'), ['8', '0', '2', '1', '10', '0', '1 of 2', '2 of 2'])
        self.assertIn('seed 3, frame 10: position (600.0, 0.0) off the ring', out)
        self.assertIn('seed 5: [play] slot 0: the action step asked to run again', out)
        self.assertIn('seed 6: exit status 1: ==42==ERROR: AddressSanitizer', out)
        self.assertNotIn('reported guest data', out)  # the soak's own line after a guard line
        self.assertIn('action handlers (id=runs): 1=20 143=1', out)

    def test_a_clean_sweep_passes_and_names_the_handlers_that_never_ran(self):
        rc, out, _ = self.sweep('--first', '7', '--last', '8')
        self.assertEqual(rc, 0, out)
        self.assertEqual(self.row(out, '7-8'), ['2', '0', '0', '0', '4', '0', '1 of 2', '1 of 2'])
        self.assertIn('seeds that ended no match: none', out)
        self.assertIn('bound action handlers that never ran: 143', out)

    def test_a_seed_not_played_fails_the_sweep_naming_it(self):
        for seed, why in (('9', 'played no frame'), ('10', "its output lacks the soak's summary"),
                          ('11', 'played 7 of 20000 frames')):
            rc, out, _ = self.sweep('--first', seed, '--last', seed)
            self.assertEqual(rc, 1, out)
            self.assertIn(f'seed {seed}: not played: {why}', out)
        rc, out, _ = self.sweep('--first', '9', '--last', '11')
        self.assertEqual(self.row(out, 'all'), ['0', '3', '0', '0', '0', '0', '0 of 2', '0 of 2'])

    def test_a_program_that_plays_nothing_fails_every_seed(self):
        true_like = os.path.join(self.dir.name, 'true')
        with open(true_like, 'w') as f:
            f.write('#!/bin/sh\nexit 0\n')
        os.chmod(true_like, 0o755)
        rc, out, _ = self.sweep('--first', '1', '--last', '3', program=true_like)
        self.assertEqual(rc, 1, out)
        self.assertEqual(self.row(out, 'all'), ['0', '3', '0', '0', '0', '0', '0 of 0', '0 of 0'])
        for seed in '123':
            self.assertIn(f'seed {seed}: not played: played no frame', out)

    def test_a_seed_that_hangs_is_ended_at_its_time_out_and_named(self):
        rc, out, _ = self.sweep('--first', '12', '--last', '13', '--timeout', '1')
        self.assertEqual(rc, 1, out)
        self.assertIn('seed 12: not played: no answer within 1 s (--timeout)', out)
        self.assertEqual(self.row(out, 'all'), ['1', '1', '0', '0', '0', '1', '1 of 2', '1 of 2'])

    def test_the_seeds_that_ended_no_match_are_shown(self):
        rc, out, _ = self.sweep('--first', '7', '--last', '13', '--range', '3', '--timeout', '1')
        self.assertEqual(self.row(out, '13-13'), ['1', '0', '0', '0', '0', '1', '1 of 2', '1 of 2'])
        self.assertIn('seeds that ended no match: 13', out)

    def test_bad_arguments_and_a_missing_program_are_refused_in_a_line(self):
        for args in (['--first', '5', '--last', '4'], ['--last', '4294967296'], ['--range', '0'],
                     ['--timeout', '0'], ['--timeout', 'x']):
            rc, _, _ = self.sweep(*args)
            self.assertEqual(rc, 2, args)
        rc, out, err = self.sweep('--last', '2', program=os.path.join(self.dir.name, 'missing'))
        self.assertEqual(rc, 2)
        self.assertEqual(err.strip().count('\n'), 0, err)
        self.assertIn('missing: no program there', err)
        self.assertEqual(out, '')

    def test_help_lists_every_option_with_its_default(self):
        p = subprocess.run([sys.executable, SWEEP, '--help'], capture_output=True, text=True)
        self.assertEqual(p.returncode, 0)
        text = ' '.join(p.stdout.split())
        for option, default in (('--first', '1'), ('--last', '3000'), ('--frames', '20000'), ('--range', '500'),
                                ('--jobs', str(os.cpu_count())), ('--timeout', '300'),
                                ('--program', 'tvn2_ai_match_soak'), ('--build', 'build')):
            self.assertRegex(text, rf'{option} \S+ [^-]*\(default: [^)]*{default}', option)


if __name__ == '__main__':
    unittest.main()
