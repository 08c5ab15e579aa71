"""A reader of CMake files as text, shared by the repository's checks: each command with its
arguments (quoted or not) and its line, and the if/foreach/while/function/macro blocks folded into
their opening commands. It evaluates nothing; scripts/check-layers runs the commands it reads.
"""

import re


class Command:
    def __init__(self, name, args, line):
        self.name, self.args, self.line = name, args, line
        self.body = []      # for blocks: list of commands, or of (condition args, commands) branches


def cmake_commands(text):
    """The commands of a CMake file as (lower-case name, [(argument, quoted)], line)."""
    commands = []
    i, n, line = 0, len(text), 1
    ident = re.compile(r'[A-Za-z_][A-Za-z0-9_]*')

    def skip_comment(i, line):
        bracket = re.match(r'#\[(=*)\[', text[i:])
        if bracket:
            end = text.find(']' + bracket.group(1) + ']', i)
            end = n if end < 0 else end + len(bracket.group(1)) + 2
            return end, line + text.count('\n', i, end)
        end = text.find('\n', i)
        return (n if end < 0 else end), line

    while i < n:
        c = text[i]
        if c == '\n':
            line += 1
            i += 1
        elif c in ' \t\r':
            i += 1
        elif c == '#':
            i, line = skip_comment(i, line)
        else:
            match = ident.match(text, i)
            if not match:
                i += 1
                continue
            name, start_line = match.group().lower(), line
            i = match.end()
            while i < n and text[i] in ' \t':
                i += 1
            if i >= n or text[i] != '(':
                continue
            i += 1
            args, depth = [], 0
            while i < n:
                c = text[i]
                if c == '\n':
                    line += 1
                    i += 1
                elif c in ' \t\r':
                    i += 1
                elif c == '#':
                    i, line = skip_comment(i, line)
                elif c == '(':
                    depth += 1
                    i += 1
                elif c == ')':
                    i += 1
                    if depth == 0:
                        break
                    depth -= 1
                elif c == '"':
                    j, value = i + 1, []
                    while j < n and text[j] != '"':
                        if text[j] == '\\' and j + 1 < n:
                            value.append(text[j:j + 2] if text[j + 1] not in '"\\' else text[j + 1])
                            j += 2
                            continue
                        if text[j] == '\n':
                            line += 1
                        value.append(text[j])
                        j += 1
                    args.append((''.join(value), True))
                    i = j + 1
                else:
                    j = i
                    while j < n and text[j] not in ' \t\r\n()':
                        if text[j] == '"':
                            close = text.find('"', j + 1)
                            j = n if close < 0 else close + 1
                            continue
                        j += 1
                    args.append((text[i:j], False))
                    i = j
            commands.append(Command(name, args, start_line))
    return commands


BLOCK_ENDS = {'if': 'endif', 'foreach': 'endforeach', 'while': 'endwhile', 'function': 'endfunction',
              'macro': 'endmacro'}


def nest(commands):
    """Folds if/foreach/while/function/macro blocks into their opening commands: a block's body is
    a list of (arguments, commands) branches, one for each elseif and else of an if."""
    out, stack = [], []
    for command in commands:
        if command.name in BLOCK_ENDS:
            command.body = [(command.args, [])]
            (stack[-1][1][-1][1] if stack else out).append(command)
            stack.append((command.name, command.body))
            continue
        if stack:
            opener, branches = stack[-1]
            if command.name == BLOCK_ENDS[opener]:
                stack.pop()
            elif opener == 'if' and command.name in ('elseif', 'else'):
                branches.append((command.args, []))
            else:
                branches[-1][1].append(command)
        else:
            out.append(command)
    return out

