"""The constants of the game's code as check-offsets reads them: each file through the shared
reader (scripts/lib/cpp_text.py), the integer constants, enumerators and typed fields it declares
with the named namespaces around them, their values worked out as C++ does on integers, the types
of typed fields followed through the headers' type aliases and class templates, and the
namespaces a qualified name reaches. scripts/check-offsets holds the rule; what is read is
described there.
"""

import ast
import bisect
import collections
import os
import re

import cpp_text

# The game's record headers: every namespace of theirs is read as a record's.
HEADERS = 'game/include/tvn2/'
# A routine's own stack frame: the slots where it saves registers (`saved_ra`, `saved_fpr`).
STACK_SLOT = 'saved_'

# The integer types a constant is declared with (`auto` takes its literal's).
INTEGRAL = (r'(?:(?:std::)?(?:u?int(?:8|16|32|64)_t|size_t|ptrdiff_t|u?intptr_t)'
            r'|(?:(?:unsigned|signed)\s+)?(?:long\s+long|long|short|char|int)(?:\s+int)?|unsigned|signed|auto)')
CONSTANT = re.compile(r'\bconstexpr\s+(?:const\s+)?' + INTEGRAL + r'\s+(?:const\s+)?([^;{}]*);')
# A typed field, its offset in braces: `constexpr Field<ActorSlot, 1> hold_bits{0x72};`,
# `constexpr SlotField<2> frames_left{0x1A};`. Its value is the offset, as a constant's is.
TYPED_FIELD = re.compile(r'\bconstexpr\s+(?:const\s+)?(?P<type>(?:::)?[A-Za-z_][\w:]*\s*<[^;{}()]*>)\s+'
                         r'(?P<name>[A-Za-z_]\w*)\s*\{(?P<expression>[^{};]*)\}\s*;')
# The templates of a typed field (`tvn2/guest_record.h`): the record is their first argument, the
# width in bytes the second of a Field or FieldArray.
FIELD_TEMPLATES = ('Field', 'FieldArray', 'Nested')
# The head of a class definition, `template <class Base> struct Offset : Base {`, and a conversion
# to an integer type declared in its body (`operator std::uint32_t() const`).
CLASS_DEFINITION = re.compile(r'(?:\btemplate\s*<(?P<params>[^;{}]*?)>\s*)?\b(?:class|struct|union)\s+'
                              r'(?P<name>[A-Za-z_]\w*)(?:\s+final)?(?:\s*:(?P<bases>[^;{}()=]*))?\s*\{$')
# A type alias, `template <unsigned Width> using SlotField = Offset<Field<ActorSlot, Width>>;`.
TYPE_ALIAS = re.compile(r'(?:\btemplate\s*<(?P<params>[^;{}]*?)>\s*)?\busing\s+(?P<name>[A-Za-z_]\w*)\s*=\s*'
                        r'(?P<target>[^;{}]+);')
# A class declared or defined: `struct ActorSlot;`, `struct PadState {`.
DECLARED_TYPE = re.compile(r'\b(?:class|struct)\s+([A-Za-z_]\w*)\s*(?:;|\{|:(?!:)|final\b)')
CONVERSION = re.compile(r'\boperator\s+(?:const\s+)?' + INTEGRAL + r'\s*\(')
ENUM = re.compile(r'\benum\b(?:\s+(?:class|struct))?(?:\s+[A-Za-z_]\w*)?(?:\s*:\s*[\w:\s]+?)?\s*\{([^{}]*)\}')
DECLARATOR = re.compile(r'^([A-Za-z_]\w*)\s*=\s*(.+)$', re.S)
ENUMERATOR = re.compile(r'^([A-Za-z_]\w*)\s*(?:=\s*(.+))?$', re.S)
QUALIFIED = re.compile(r'(?<![\w:])[A-Za-z_]\w*(?:::[A-Za-z_]\w*)+')

# A constant or typed field that only names another (`auto pair_flags = action_work;`,
# `Field<ActorSlot, 2> presses{slot_field::turn_frames}`): an alias of that field.
ALIAS_NAME = re.compile(r'^\s*(?:::)?[A-Za-z_]\w*(?:\s*::\s*[A-Za-z_]\w*)*\s*$')

# An integer literal of any base, with its suffix and digit separators.
INTEGER = (r"(?:0[xX][0-9A-Fa-f](?:'?[0-9A-Fa-f])*|0[bB][01](?:'?[01])*|\d(?:'?\d)*)"
           r"(?:[uU](?:ll|LL|l|L)?|(?:ll|LL|l|L)[uU]?)?")
TOKEN = re.compile(r"\s*(?:(?P<number>" + INTEGER + r")(?![\w.])|(?P<name>(?:::)?[A-Za-z_]\w*(?:\s*::\s*[A-Za-z_]\w*)*)"
                   r"|(?P<op><<|>>|[-+*/%|&^~()]))")

# The digits past which a literal of each base holds more than 128 bits: no integer type of C++
# holds it, and reading it as Python's int would stop at 4,300 decimal digits.
LONGEST_LITERAL = {16: 32, 2: 128, 8: 43, 10: 39}
LONG_LITERAL = re.compile(r"(?<![\w.])(?:0[xX][0-9A-Fa-f']{33,}|0[bB][01']{129,}|[0-9][0-9']{39,})")


def literal(text):
    """The value of a C++ integer literal (literals too long for any C++ integer are reported as
    findings first, and read as 0 here)."""
    if LONG_LITERAL.fullmatch(text.rstrip('uUlL')):
        return 0
    digits = text.rstrip('uUlL').replace("'", '')
    if digits[:2] in ('0x', '0X'):
        return int(digits, 16)
    if digits[:2] in ('0b', '0B'):
        return int(digits[2:], 2)
    if len(digits) > 1 and digits[0] == '0':
        return int(digits, 8)
    return int(digits)


class Definition:
    def __init__(self, source, line, name, expression, namespaces, step=0, type_text=None):
        self.source, self.line, self.name, self.expression = source, line, name, expression
        self.type_text = type_text  # the type of a typed field as written (`SlotField<2>`)
        self.step = step  # an enumerator's count past the last value given
        self.path = source.path
        self.namespaces = namespaces  # enclosing named namespaces, innermost last
        self._value, self._resolving = None, False

    @property
    def in_header(self):
        return self.path.startswith(HEADERS)

    @property
    def qualified(self):
        return '::'.join(self.namespaces + [self.name])

    @property
    def where(self):
        return f'{self.path}:{self.line}'


class Source:
    """One file of the game's code as the shared reader gives it: its text with comments and
    literals blanked, its quoted includes, namespaces, aliases, using-directives, blocks and the
    constants defined in it."""

    def __init__(self, root, path):
        self.path = path
        # A source that is not UTF-8 is read with its bad bytes replaced, and named for them.
        text, self.undecodable = cpp_text.read_text(os.path.join(root, path))
        self.includes = [name for _, kind, name, _, _ in cpp_text.includes(text) if kind == '"']
        self.text = cpp_text.blanked(text)
        self.regions = cpp_text.regions(text)
        self.region_starts = [r.start for r in self.regions]
        self.definitions = []
        # The namespaces the file opens, qualified, and the comment that follows the '{' of a
        # namespace's first opening on its line (`namespace pad { // PadState`).
        self.opened, self.openings = set(), {}
        opening_comments = {self.line_of(offset): (offset, body) for offset, body in cpp_text.comments(text)}
        for region in self.regions:
            if region.kind == 'namespace' and region.names:
                qualified = '::'.join(region.namespaces())
                self.opened.add(qualified)
                offset, body = opening_comments.get(self.line_of(region.start), (-1, None))
                self.openings.setdefault(qualified, body.strip() if offset > region.start else None)
        # Each outermost block that is no namespace or class body: a function (a member function
        # of a class is one of its own), an enum's or an initialiser's braces.
        self.blocks = [[r.start, r.end] for r in self.regions
                       if r.kind not in ('namespace', 'class', 'extern') and not self._in_block(r.parent)]
        self.block_starts = [b[0] for b in self.blocks]
        aliases = cpp_text.namespace_aliases(text)
        self.scoped_aliases = [('::'.join(self.namespaces_at(offset)), alias, target)
                               for offset, alias, target in aliases]  # (enclosing namespace, alias, target)
        self.aliases = {alias: target for _, alias, target in aliases}
        self.usings = [name for _, name in cpp_text.using_directives(text)]
        # The qualifiers of every qualified name (`a::b` of `a::b::c`), leading `::` dropped.
        self.qualifiers = {tuple(m.group(0).split('::')[:-1]) for m in QUALIFIED.finditer(self.text)}
        # The classes, class templates and type aliases the file declares, for the field types.
        self.types, self.type_aliases = {}, {}
        for region in self.regions:
            if region.kind == 'class' and region.names:
                head = CLASS_DEFINITION.search(self.text, max(0, region.start - 400), region.start + 1)
                if head and head.group('name') == region.names[0]:
                    body = self.text[region.start:region.end]
                    self.types[head.group('name')] = (template_parameters(head.group('params')),
                                                      [b.strip() for b in split_top(head.group('bases') or '')
                                                       if b.strip()], bool(CONVERSION.search(body)))
        for match in TYPE_ALIAS.finditer(self.text):
            self.type_aliases[match.group('name')] = (template_parameters(match.group('params')),
                                                      match.group('target').strip())
        self.declared_types = set(DECLARED_TYPE.findall(self.text))
        self._scan()

    @staticmethod
    def _in_block(region):
        while region is not None:
            if region.kind not in ('namespace', 'class', 'extern'):
                return True
            region = region.parent
        return False

    def line_of(self, offset):
        return self.text.count('\n', 0, offset) + 1

    def region_at(self, offset):
        """The innermost region holding `offset`, None at the file's level."""
        i = bisect.bisect_right(self.region_starts, offset - 1) - 1
        region = self.regions[i] if i >= 0 else None
        while region is not None and region.end < offset:
            region = region.parent
        return region

    def namespaces_at(self, offset):
        region = self.region_at(offset)
        return region.namespaces() if region else []

    def _scan(self):
        # Every constant, enumerator and typed field, with the named namespaces around it (a
        # function or class body between them counts for nothing).
        for match in CONSTANT.finditer(self.text):
            line, names = self.line_of(match.start()), self.namespaces_at(match.start())
            for name, expression, step in declarators(match.group(1)):
                if not name.startswith(STACK_SLOT):
                    self.definitions.append(Definition(self, line, name, expression, names, step))
        for match in ENUM.finditer(self.text):
            line, names = self.line_of(match.start()), self.namespaces_at(match.start())
            for name, expression, step in enumerators(match.group(1)):
                if not name.startswith(STACK_SLOT):
                    self.definitions.append(Definition(self, line, name, expression, names, step))
        for match in TYPED_FIELD.finditer(self.text):
            if not match.group('name').startswith(STACK_SLOT):
                self.definitions.append(Definition(self, self.line_of(match.start()), match.group('name'),
                                                   match.group('expression'), self.namespaces_at(match.start()),
                                                   type_text=match.group('type')))
        self.definitions.sort(key=lambda d: d.line)

    def block_of(self, offset):
        """The outermost block that is no namespace holding `offset`, -1 outside any."""
        i = bisect.bisect_right(self.block_starts, offset) - 1
        return i if i >= 0 and offset <= self.blocks[i][1] else -1


def template_parameters(text):
    """The names of a template's parameters: `class Base, unsigned Width` gives [Base, Width]."""
    return [part.split()[-1] for part in split_top(text or '') if part.split()]


def declarators(text):
    """(name, expression, 0) of each `name = expression` of a declaration."""
    for part in split_top(text):
        assigned = DECLARATOR.match(part.strip())
        if assigned:
            yield assigned.group(1), assigned.group(2), 0


def enumerators(text):
    """(name, expression, step) of each enumerator from the first one given a value: the ones after
    a given value count on from it (`step` past its expression)."""
    previous, step = None, 0
    for part in split_top(text):
        given = ENUMERATOR.match(part.strip())
        if not given:
            continue
        if given.group(2) is not None:
            previous, step = given.group(2), 0
        elif previous is None:
            continue
        else:
            step += 1
        yield given.group(1), previous, step


def split_top(text):
    parts, depth, start = [], 0, 0
    for i, ch in enumerate(text):
        if ch in '({[<':
            depth += 1
        elif ch in ')}]>':
            depth -= 1
        elif ch == ',' and depth == 0:
            parts.append(text[start:i])
            start = i + 1
    parts.append(text[start:])
    return parts


def truncated(a, b):
    """a / b as C++ divides integers: the quotient rounded toward zero."""
    return abs(a) // abs(b) * (1 if (a < 0) == (b < 0) else -1)


# The operators of a constant's expression, as C++ works them out on integers.
BINARY = {
    ast.Add: lambda a, b: a + b,
    ast.Sub: lambda a, b: a - b,
    ast.Mult: lambda a, b: a * b,
    ast.Div: lambda a, b: None if b == 0 else truncated(a, b),
    ast.Mod: lambda a, b: None if b == 0 else a - b * truncated(a, b),
    ast.LShift: lambda a, b: a << b if 0 <= b < SHIFT_LIMIT else None,
    ast.RShift: lambda a, b: a >> b if 0 <= b < SHIFT_LIMIT else None,
    ast.BitOr: lambda a, b: a | b,
    ast.BitAnd: lambda a, b: a & b,
    ast.BitXor: lambda a, b: a ^ b,
}
UNARY = {ast.USub: lambda a: -a, ast.UAdd: lambda a: a, ast.Invert: lambda a: ~a}
# A shift by this many bits or more, or a value this wide, is no constant of a 64-bit integer type:
# the compiler refuses it, so the check gives it no value rather than working it out.
SHIFT_LIMIT = 64
VALUE_LIMIT = 1 << 64


def integer_value(node):
    """The value of an expression tree of integers and C++'s integer operators, None for anything
    else or for a shift or value no 64-bit integer holds."""
    if isinstance(node, ast.Constant):
        value = node.value if type(node.value) is int else None
    elif isinstance(node, ast.UnaryOp) and type(node.op) in UNARY:
        value = integer_value(node.operand)
        value = None if value is None else UNARY[type(node.op)](value)
    elif isinstance(node, ast.BinOp) and type(node.op) in BINARY:
        left, right = integer_value(node.left), integer_value(node.right)
        value = None if left is None or right is None else BINARY[type(node.op)](left, right)
    else:
        value = None
    return value if value is None or -VALUE_LIMIT < value < VALUE_LIMIT else None


class Values:
    """The values of the constants: a constant's expression of integer literals, operators and
    other constants (of its own file, else of the record headers) is worked out; anything else
    (a call, a cast, a float) has no value."""

    def __init__(self, sources):
        self.by_name = collections.defaultdict(list)  # last name -> header definitions
        for source in sources:
            if source.path.startswith(HEADERS):
                for d in source.definitions:
                    self.by_name[d.name].append(d)

    def of(self, d):
        if d._value is None and not d._resolving:
            d._resolving = True
            try:
                d._value = self._evaluate(d)
            except RecursionError:  # a chain of constants too long to follow has no value
                d._value = False
            d._resolving = False
        return d._value if d._value is not None and d._value is not False else None

    def _evaluate(self, d):
        out, position, text = [], 0, d.expression.strip()
        while position < len(text):
            token = TOKEN.match(text, position)
            if not token or token.end() == position:
                return False
            position = token.end()
            if token.group('number'):
                out.append(str(literal(token.group('number'))))
            elif token.group('name'):
                value = self._lookup(d, re.sub(r'\s+', '', token.group('name')).lstrip(':'))
                if value is None:
                    return False
                out.append(str(value))
            else:
                out.append(token.group('op'))
        try:
            value = integer_value(ast.parse(' '.join(out), mode='eval').body)
        except (SyntaxError, ValueError, MemoryError, RecursionError):
            return False
        return False if value is None else value + d.step

    def _lookup(self, d, name):
        found = self.definition_named(d, name)
        return self.of(found) if found else None

    def definition_named(self, d, name):
        """The constant that `name` said in d's expression names: of d's own file first, the nearest
        definition before it; else of the headers, when those it may be agree on its value."""
        parts = name.split('::')
        if parts[0] in d.source.aliases:
            parts = d.source.aliases[parts[0]].split('::') + parts[1:]
        wanted = '::'.join(parts)

        def matches(o):
            q = o.qualified
            return o is not d and (q == wanted or q.endswith('::' + wanted))
        own = [o for o in d.source.definitions if matches(o)]
        own.sort(key=lambda o: (o.line > d.line, -o.line if o.line <= d.line else o.line))
        for o in own:
            if self.of(o) is not None:
                return o
        candidates = sorted((o for o in self.by_name.get(parts[-1], ()) if matches(o) and self.of(o) is not None),
                            key=lambda o: (o.path, o.line))
        return candidates[0] if len({self.of(o) for o in candidates}) == 1 else None

    def origin(self, d):
        """The field an alias names (`auto presses = slot_field::turn_frames;`), through aliases of
        aliases; None when d is no alias or names nothing the check knows."""
        seen = {id(d)}
        while ALIAS_NAME.match(d.expression):
            found = self.definition_named(d, re.sub(r'\s+', '', d.expression).lstrip(':'))
            if found is None or id(found) in seen:
                return None
            seen.add(id(found))
            d = found
        return d if len(seen) > 1 else None


class Namespaces:
    """Which namespaces a source's qualified names reach, as C++ would look them up: through the
    file's own aliases, or from the global namespace, the namespaces it (or a game header it
    includes) names in a using-directive and the namespaces it opens; the aliases that headers
    declare are followed to the namespace they name."""

    def __init__(self, sources):
        self.known = set()
        self.aliases = {}  # qualified alias -> qualified target
        for source in sources:
            self.known |= source.opened
        declared = [alias for s in sources if s.path.endswith('.h') for alias in s.scoped_aliases]
        self.known |= {(ctx + '::' if ctx else '') + alias for ctx, alias, _ in declared}
        for ctx, alias, target in declared:
            self.aliases[(ctx + '::' if ctx else '') + alias] = self._relative(ctx, target)
        self.by_path = {s.path: s for s in sources}
        self._scopes = {}  # path -> the scopes its names are looked up from

    def _relative(self, ctx, target):
        parts = ctx.split('::') if ctx else []
        for i in range(len(parts), -1, -1):
            candidate = '::'.join(parts[:i] + [target])
            if candidate in self.known:
                return candidate
        return target

    def canonical(self, name):
        for _ in range(8):
            parts = name.split('::')
            for i in range(len(parts), 0, -1):
                prefix = '::'.join(parts[:i])
                if prefix in self.aliases and self.aliases[prefix] != prefix:
                    name = '::'.join([self.aliases[prefix]] + parts[i:])
                    break
            else:
                return name
        return name

    def scopes(self, source):
        if source.path not in self._scopes:
            usings = list(source.usings)
            folder = os.path.dirname(source.path)
            for name in source.includes:
                for base in (folder, 'game/include'):
                    included = self.by_path.get(os.path.normpath(os.path.join(base, name)).replace(os.sep, '/'))
                    if included:
                        usings += included.usings
                        break
            scopes = {''}
            for opened in source.opened:
                parts = opened.split('::')
                scopes |= {'::'.join(parts[:i]) for i in range(1, len(parts) + 1)}
            for using in usings:
                target = source.aliases.get(using.split('::')[0])
                using = '::'.join([target] + using.split('::')[1:]) if target else using
                scopes |= {self.canonical(s + '::' + using if s else using) for s in list(scopes)}
            self._scopes[source.path] = scopes
        return self._scopes[source.path]

    def resolve(self, source, chain, expand=True):
        """The known namespaces the qualifier `chain` reaches in `source`, or None when it reaches
        none that the check knows."""
        head = source.aliases.get(chain[0]) if expand else None
        if head:
            return self.resolve(source, tuple(head.split('::')) + tuple(chain[1:]), expand=False)
        names = [(s + '::' if s else '') + '::'.join(chain) for s in self.scopes(source)]
        found = {self.canonical(n) for n in names}
        found &= self.known
        return found or None



FieldType = collections.namedtuple('FieldType', 'template record width converts')
TYPE_TEXT = re.compile(r'^\s*(?:::)?([A-Za-z_][\w:]*)\s*(?:<(.*)>)?\s*$', re.S)
ACCESS = re.compile(r'\b(?:public|protected|private|virtual)\b')


def substituted(parameters, arguments, text):
    for parameter, argument in zip(parameters, arguments):
        text = re.sub(r'\b%s\b' % re.escape(parameter), argument, text)
    return text


class FieldTypes:
    """What the type of a typed field comes to, read from the classes, class templates and type
    aliases the headers declare: the field template (Field, FieldArray or Nested), the record (its
    first argument), the width (a Field's or FieldArray's second), and whether the type converts to
    an integer (a class on the way declares an `operator std::uint32_t()`, as a wrapper `Offset<...>`
    of a field would).
    A field whose type converts is reached by a bare number as any integer constant is; one whose
    type does not is held by the compiler. Also the headers that declare each record type."""

    def __init__(self, sources):
        self.types, self.aliases, self.homes = {}, {}, collections.defaultdict(set)
        for source in sources:
            if source.path.startswith(HEADERS):
                self.types.update(source.types)
                self.aliases.update(source.type_aliases)
                for name in source.declared_types:
                    self.homes[name].add(source.path)

    def of(self, text, depth=0):
        """The FieldType of a type as written, None when it is no field template's."""
        match = TYPE_TEXT.match(text or '')
        if not match or depth > 8:
            return None
        head = match.group(1).split('::')[-1]
        arguments = [a.strip() for a in split_top(match.group(2))] if match.group(2) else []
        if head in self.aliases:
            parameters, target = self.aliases[head]
            return self.of(substituted(parameters, arguments, target), depth + 1)
        parameters, bases, converts = self.types.get(head, ([], [], False))
        if head in FIELD_TEMPLATES:
            width = arguments[1].rstrip('uU') if head != 'Nested' and len(arguments) > 1 else ''
            record = arguments[0].split('::')[-1].strip() if arguments else None
            return FieldType(head, record, int(width) if width.isdigit() else None, converts)
        for base in bases:
            inner = self.of(substituted(parameters, arguments, ACCESS.sub('', base)), depth + 1)
            if inner:
                return inner._replace(converts=inner.converts or converts)
        return None
