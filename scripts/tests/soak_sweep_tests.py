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
# fault does; seed 2 alone runs action handler 143.
PROGRAM = '''\
#!/usr/bin/env python3
import sys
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
print("seed %d: %s frames, 2 matches ended" % (seed, sys.argv[3]))
print("endings: 0x4000=1 0x8000=1")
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

    def sweep(self, *args):
        p = subprocess.run([sys.executable, SWEEP, '--program', self.program, '--jobs', '2', *args],
                           capture_output=True, text=True)
        return p.returncode, p.stdout

    def row(self, out, seeds):
        for line in out.splitlines():
            cells = [c.strip() for c in line.strip('|').split('|')]
            if cells and cells[0] == seeds:
                return cells[1:]
        self.fail(f'no row {seeds} in\n{out}')

    def test_each_range_counts_its_breaches_guard_lines_and_handlers(self):
        rc, out = self.sweep('--first', '1', '--last', '8', '--range', '4', '--frames', '100')
        self.assertEqual(rc, 1, out)
        # played, breaches, guard lines, matches, command handlers, action handlers
        self.assertEqual(self.row(out, '1-4'), ['4', '1', '0', '6', '1 of 2', '2 of 2'])
        self.assertEqual(self.row(out, '5-8'), ['4', '1', '1', '4', '1 of 2', '1 of 2'])
        self.assertEqual(self.row(out, 'all'), ['8', '2', '1', '10', '1 of 2', '2 of 2'])
        self.assertIn('seed 3, frame 10: position (600.0, 0.0) off the ring', out)
        self.assertIn('seed 5: [play] slot 0: the action step asked to run again', out)
        self.assertIn('seed 6: exit status 1: ==42==ERROR: AddressSanitizer', out)
        self.assertNotIn('reported guest data', out)  # the soak's own line after a guard line
        self.assertIn('action handlers (id=runs): 1=20 143=1', out)

    def test_a_clean_sweep_passes_and_names_the_handlers_that_never_ran(self):
        rc, out = self.sweep('--first', '7', '--last', '8')
        self.assertEqual(rc, 0, out)
        self.assertEqual(self.row(out, '7-8'), ['2', '0', '0', '4', '1 of 2', '1 of 2'])
        self.assertIn('bound action handlers that never ran: 143', out)

    def test_seeds_outside_the_soak_are_refused(self):
        for args in (['--first', '5', '--last', '4'], ['--last', '4294967296'], ['--range', '0']):
            p = subprocess.run([sys.executable, SWEEP, '--program', self.program, *args], capture_output=True,
                               text=True)
            self.assertEqual(p.returncode, 2, args)


if __name__ == '__main__':
    unittest.main()
