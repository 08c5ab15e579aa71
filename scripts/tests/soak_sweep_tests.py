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
# fault does; seeds 2 and 4 call action handler 143 and seed 2 alone ends a run of it; 69's runs
# are ended by other routines. Seeds 9-13 are not played or play nothing of note: 9 exits at once
# with nothing written (as /bin/true would), 10 plays but writes no summary, 11 plays fewer frames
# than asked, 12 hangs with a child that left its session and a grandchild whose parent ended
# (their pids written to $SOAK_PIDS), both holding its output open, 13 ends no match. Seed 14 calls
# 143 and ends no run of it, 15 writes a malformed count, 16 lists no action handler. With
# $SOAK_NO_ENDS every count of runs ended is 0.
PROGRAM = '''\
#!/usr/bin/env python3
import os, subprocess, sys, time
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
    pids = open(os.environ["SOAK_PIDS"], "a")
    child = subprocess.Popen(["sleep", "120"], start_new_session=True)
    pids.write("%d\\n" % child.pid)
    pids.flush()
    if os.fork() == 0:
        os.setsid()
        if os.fork() == 0:
            pids.write("%d\\n" % os.getpid())
            pids.close()
            os.execvp("sleep", ["sleep", "121"])
        os._exit(0)
    time.sleep(120)
matches = 0 if seed == 13 else 2
print("seed %d: %s frames, %d matches ended" % (seed, 7 if seed == 11 else sys.argv[3], matches))
if seed == 10:
    sys.exit(0)
ends = 0 if os.environ.get("SOAK_NO_ENDS") else 1
print("endings:" + ("" if seed == 13 else " 0x4000=1 0x8000=1"))
print("command handlers (vram=runs): 8010DF38=5 8010DF54=0")
print("action handler calls (id=calls):" + ("" if seed == 16 else
      " 1=4 69=3 143=%d" % (2 if seed in (2, 4, 14) else 0)))
print("action runs ended (id=runs): 1=%s 69=0 143=%d" % ("x" if seed == 15 else 2 * ends, ends if seed == 2 else 0))
print("steps of the action runs ended (id=steps): 1=20 69=0 143=%d" % (16 if seed == 2 else 0))
print("action handlers whose runs other routines end: 69")
'''


class SoakSweep(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.program = self.script('soak', PROGRAM)

    def tearDown(self):
        self.dir.cleanup()

    def script(self, name, text):
        path = os.path.join(self.dir.name, name)
        with open(path, 'w') as f:
            f.write(text)
        os.chmod(path, 0o755)
        return path

    def sweep(self, *args, program=None, env=None, build=False):
        # The time-out only ends a sweep that hangs, which is a failure of its own.
        command = [sys.executable, SWEEP, *([] if build else ['--program', program or self.program]), '--jobs', '2']
        p = subprocess.run(command + list(args), capture_output=True, text=True, timeout=60,
                           env={**os.environ, 'SOAK_PIDS': os.path.join(self.dir.name, 'pids'), **(env or {})})
        return p.returncode, p.stdout, p.stderr

    def row(self, out, seeds):
        for line in out.splitlines():
            cells = [c.strip() for c in line.strip('|').split('|')]
            if cells and cells[0] == seeds:
                return cells[1:]
        self.fail(f'no row {seeds} in\n{out}')

    # The cells of a row: played, not played, breaches, guard lines, matches, no match, command
    # handlers run, action handlers that ended a run.

    def test_each_range_counts_its_breaches_guard_lines_and_handlers_that_ended_runs(self):
        rc, out, err = self.sweep('--first', '1', '--last', '8', '--range', '4', '--frames', '100')
        self.assertEqual(rc, 1, out)
        self.assertEqual(self.row(out, '1-4'), ['4', '0', '1', '0', '6', '0', '1 of 2', '2 of 3'])
        self.assertEqual(self.row(out, '5-8'), ['4', '0', '1', '1', '4', '0', '1 of 2', '1 of 3'])
        self.assertEqual(self.row(out, 'all'), ['8', '0', '2', '1', '10', '0', '1 of 2', '2 of 3'])
        self.assertIn('seed 3, frame 10: position (600.0, 0.0) off the ring', out)
        self.assertIn('seed 5: [play] slot 0: the action step asked to run again', out)
        self.assertIn('seed 6: exit status 1: ==42==ERROR: AddressSanitizer', out)
        self.assertNotIn('reported guest data', out)  # the soak's own line after a guard line
        self.assertIn('action handler calls (id=calls): 1=20 69=15 143=4', out)
        self.assertIn('action runs ended (id=runs): 1=10 69=0 143=1', out)
        self.assertIn('scripts/soak-sweep: 8 of 8 seeds done, 3 failed', err)

    def test_a_clean_sweep_passes_and_names_the_handlers_never_called_or_ended_by_others(self):
        rc, out, _ = self.sweep('--first', '7', '--last', '8')
        self.assertEqual(rc, 0, out)
        self.assertEqual(self.row(out, '7-8'), ['2', '0', '0', '0', '4', '0', '1 of 2', '1 of 3'])
        self.assertIn('seeds that ended no match: none', out)
        self.assertIn('bound action handlers never called: 143', out)
        self.assertIn('action handlers called that never ended a run: 69 (its runs ended by other routines)', out)

    def test_a_handler_called_that_never_ends_a_run_fails_the_sweep(self):
        for program_env, seeds, unended, rows in (
                ({}, ('13', '14'), '69 (its runs ended by other routines) 143', '1 of 3'),
                ({'SOAK_NO_ENDS': '1'}, ('1', '2'), '1 69 (its runs ended by other routines) 143', '0 of 3')):
            rc, out, _ = self.sweep('--first', seeds[0], '--last', seeds[-1], env=program_env)
            self.assertEqual(rc, 1, out)
            self.assertIn(f'action handlers called that never ended a run: {unended}\n', out)
            self.assertEqual(self.row(out, 'all')[-1], rows)
            self.assertNotIn('not played:', out)

    def test_a_seed_not_played_fails_the_sweep_naming_it(self):
        for seed, why in (('9', 'played no frame'), ('10', "its output lacks the soak's summary"),
                          ('11', 'played 7 of 20000 frames'),
                          ('15', "its summary line 'action runs ended (id=runs):' has an entry '1=x' that is not "
                                 "NAME=NUMBER"),
                          ('16', 'its summary lists no action handlers')):
            rc, out, err = self.sweep('--first', seed, '--last', seed)
            self.assertEqual(rc, 1, out)
            self.assertIn(f'seed {seed}: not played: {why}', out)
            self.assertNotIn('Traceback', err)
        rc, out, _ = self.sweep('--first', '9', '--last', '11')
        self.assertEqual(self.row(out, 'all'), ['0', '3', '0', '0', '0', '0', '0 of 2', '0 of 3'])
        # A malformed count loses its seed alone: the seeds around it are played and counted.
        rc, out, _ = self.sweep('--first', '15', '--last', '17')
        self.assertEqual(rc, 1, out)
        self.assertEqual(self.row(out, 'all')[:2], ['1', '2'])

    def test_a_program_that_plays_nothing_fails_every_seed(self):
        true_like = self.script('true', '#!/bin/sh\nexit 0\n')
        rc, out, _ = self.sweep('--first', '1', '--last', '3', program=true_like)
        self.assertEqual(rc, 1, out)
        self.assertEqual(self.row(out, 'all'), ['0', '3', '0', '0', '0', '0', '0 of 0', '0 of 0'])
        for seed in '123':
            self.assertIn(f'seed {seed}: not played: played no frame', out)

    def test_a_seed_that_hangs_is_ended_at_its_time_out_with_all_it_started(self):
        rc, out, _ = self.sweep('--first', '12', '--last', '13', '--timeout', '1')
        self.assertEqual(rc, 1, out)
        self.assertIn('seed 12: not played: no answer within 1 s (--timeout)', out)
        self.assertEqual(self.row(out, 'all'), ['1', '1', '0', '0', '0', '1', '1 of 2', '1 of 3'])
        with open(os.path.join(self.dir.name, 'pids')) as f:
            pids = [int(n) for n in f.read().split()]
        self.assertEqual(len(pids), 2)
        for pid in pids:  # the child that left the session, the grandchild whose parent ended
            try:
                with open(f'/proc/{pid}/stat') as f:
                    state = f.read().rsplit(')', 1)[1].split()[0]
            except FileNotFoundError:
                continue
            self.assertEqual(state, 'Z', f'process {pid} is still running')

    def test_the_seeds_that_ended_no_match_are_shown(self):
        rc, out, _ = self.sweep('--first', '7', '--last', '13', '--range', '3', '--timeout', '1')
        self.assertEqual(self.row(out, '13-13'), ['1', '0', '0', '0', '0', '1', '1 of 2', '1 of 3'])
        self.assertIn('seeds that ended no match: 13', out)

    def test_bad_arguments_a_missing_program_and_a_failed_build_are_refused_in_a_line(self):
        for args in (['--first', '5', '--last', '4'], ['--last', '4294967296'], ['--range', '0'],
                     ['--timeout', '0'], ['--timeout', 'x']):
            rc, _, _ = self.sweep(*args)
            self.assertEqual(rc, 2, args)
        rc, out, err = self.sweep('--last', '2', program=os.path.join(self.dir.name, 'missing'))
        self.assertEqual(rc, 2)
        self.assertEqual(err.strip().count('\n'), 0, err)
        self.assertIn('missing: no program there', err)
        self.assertEqual(out, '')
        # A build folder whose build fails: a cmake that prints the compiler's error and fails.
        build = os.path.join(self.dir.name, 'build')
        os.mkdir(build)
        open(os.path.join(build, 'build.ninja'), 'w').close()
        tools = os.path.join(self.dir.name, 'tools')
        os.mkdir(tools)
        with open(os.path.join(tools, 'cmake'), 'w') as f:
            f.write('#!/bin/sh\necho "ai_match_soak.cpp:1: error: expected ;"\nexit 1\n')
        os.chmod(os.path.join(tools, 'cmake'), 0o755)
        for path, last in ((tools, f'the build of tvn2_ai_match_soak in {build} failed (cmake exit status 1)'),
                           (self.dir.name, 'could not run cmake to build tvn2_ai_match_soak')):
            rc, out, err = self.sweep('--last', '2', '--build', build, build=True, env={'PATH': path})
            self.assertEqual(rc, 2, err)
            self.assertNotIn('Traceback', err)
            self.assertIn(last, err.strip().splitlines()[-1])
            self.assertEqual(out, '')
        rc, out, err = self.sweep('--build', build, build=True, env={'PATH': tools})
        self.assertIn('error: expected ;', err)  # the build's own output, before the line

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
