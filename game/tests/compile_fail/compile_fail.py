#!/usr/bin/env python3
"""Compiles a file of planted misuses: as it stands it must compile, and with each case it defines
(`#if defined(CASE_X)` / `#elif defined(CASE_Y)`) on its own it must fail, with an error on one of
that case's lines, so that a case failing for a reason elsewhere (a missing header, a fault in the
file's own code) is no pass.

    compile_fail.py COMPILER SOURCE [-Idir]...

Exits 1 naming each case that compiles or fails elsewhere, 0 when every case fails where it should.
"""
import os
import re
import subprocess
import sys

CASE = re.compile(r'^#\s*(?:el)?if\s+defined\((CASE_\w+)\)')
DIRECTIVE = re.compile(r'^#\s*(?:elif|else|endif)\b')


def cases(lines):
    """(name, first line, last line) of each case's block, lines counted from 1."""
    found = []
    for number, line in enumerate(lines, 1):
        if found and found[-1][2] is None and DIRECTIVE.match(line):
            found[-1][2] = number - 1
        match = CASE.match(line)
        if match:
            found.append([match.group(1), number + 1, None])
    return [tuple(case) for case in found if case[2] is not None]


def compile_with(compiler, source, flags, define=None):
    command = [compiler, '-std=c++20', '-fsyntax-only', *flags, source]
    if define:
        command.insert(1, '-D' + define)
    result = subprocess.run(command, capture_output=True, text=True)
    return result.returncode, result.stderr


def main():
    compiler, source, flags = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(source, encoding='utf-8') as f:
        lines = f.read().split('\n')
    status, errors = compile_with(compiler, source, flags)
    if status != 0:
        print(f'{source} does not compile without a case:\n{errors}')
        return 1
    planted = cases(lines)
    if not planted:
        print(f'{source} defines no case')
        return 1
    name = re.escape(os.path.basename(source))
    wrong = []
    for case, first, last in planted:
        status, errors = compile_with(compiler, source, flags, case)
        at = {int(m.group(1)) for m in re.finditer(name + r':(\d+):\d+: error:', errors)}
        if status == 0:
            wrong.append(f'{case} compiles')
        elif not any(first <= line <= last for line in at):
            wrong.append(f'{case} fails outside its lines {first}-{last}:\n{errors}')
    for line in wrong:
        print(line)
    if wrong:
        return 1
    print(f'{len(planted)} misuses fail to compile: ' + ', '.join(case for case, _, _ in planted))
    return 0


if __name__ == '__main__':
    sys.exit(main())
