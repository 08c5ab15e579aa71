#!/usr/bin/env python3
"""Groups a target's C++ sources into unity batches that cannot change what any source means.

A unity batch compiles several sources as one translation unit, so a name one source declares at
namespace scope (a file-local helper above all) is visible to the sources after it, and a
using-directive of one source applies to the others. Two sources share a batch only when neither
can see anything of the other that it did not see alone:
  - no name declared at namespace scope in one (function, variable, type, enumerator, macro)
    appears anywhere in the other, so no call or use of the other can resolve to it (or become
    ambiguous); an alias of the same name must name the same namespace or class in both;
  - both have the same using-directives and using-declarations at namespace scope;
  - neither declares a free operator or another overload found by argument lookup alone.
The scan is conservative: anything it is unsure of counts as declared, which only makes batches
smaller.

Usage:
  unity_groups.py --target T --size N --groups FILE --batch-dir DIR [--public RE] SOURCES...
      writes FILE, one line a batch naming its sources in order ("|" between them; greedy first
      fit in the given order), and DIR/T_unity_<n>.cpp, the batch sources. Sources left alone are
      in no batch.
  unity_groups.py --target T --size N --groups FILE --check [--stamp F] [--public RE] SOURCES...
      exits 0 (and writes F) when the batches in FILE still hold for the sources as they are now.
      Otherwise it rewrites FILE with new batches (so the next build configures again) and exits
      1, naming the sources and the shared name.
"""
import argparse
import os
import re
import sys

KEYWORDS = set("""
alignas alignof asm auto bool break case catch char char8_t char16_t char32_t class concept const
consteval constexpr constinit const_cast continue co_await co_return co_yield decltype default delete
do double dynamic_cast else enum explicit export extern false float for friend goto if inline int long
mutable namespace new noexcept nullptr operator private protected public register reinterpret_cast
requires return short signed sizeof static static_assert static_cast struct switch template this
thread_local throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t
while final override __attribute__ __declspec int8_t int16_t int32_t int64_t uint8_t uint16_t uint32_t
uint64_t size_t std
""".split())

# Free functions that the standard library or GoogleTest find by argument lookup wherever they are
# declared: a file declaring one is never batched.
ADL_HOOKS = {"PrintTo", "swap", "begin", "end", "AbslStringify", "hash_value"}

TOKEN = re.compile(r"""
    [A-Za-z_][A-Za-z0-9_]*
  | \.?[0-9](?:[eEpP][+-]|[A-Za-z0-9_.'])*
  | ::|->|\.\.\.
  | "" | [^\s]
""", re.X)
IDENT = re.compile(r"\b[A-Za-z_][A-Za-z0-9_]*")
IDENT_ONLY = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")


LITERALS = re.compile(r"""
    (?P<raw>\bR"(?P<delim>[^(\s"]*)\((?:.|\n)*?\)(?P=delim)")
  | (?P<line>//[^\n]*)
  | (?P<block>/\*(?:.|\n)*?\*/)
  | (?P<string>"(?:\\.|[^"\\\n])*")
  | (?P<number>\b[0-9](?:[0-9A-Za-z_.']|[eEpP][+-])*)
  | (?P<char>'(?:\\.|[^'\\\n])*')
  | (?P<join>\\\n)
""", re.X)


def strip(text):
    """Removes comments, string and character literals (raw strings included) and line joins;
    numbers lose their digit separators."""
    def replace(m):
        kind = m.lastgroup
        if kind == "delim":
            kind = "raw"
        if kind in ("raw", "string", "char"):
            return '""' + "\n" * m.group(0).count("\n")
        if kind == "block":
            return " " + "\n" * m.group(0).count("\n")
        if kind == "number":
            return m.group(0).replace("'", "")
        return ""
    return LITERALS.sub(replace, text)


class Scan:
    """What one source declares at namespace scope, which names it mentions, and its directives."""

    def __init__(self, path):
        self.path = path
        self.declared = set()
        self.mentioned = set()
        self.directives = set()
        self.types = set()
        self.aliases = {}
        self.ns = ""  # the namespace being read
        self.opened = set()  # the namespaces the file opens
        self.decl_ns = {}  # each declared name: the namespaces it is declared in
        self.names = set()  # every name declared at namespace scope: two sources declaring one fail to compile
        self.hooks = []
        self.unbatchable = None
        self.index = 0
        with open(path, encoding="utf-8", errors="replace") as f:
            raw = f.read()
        text = strip(raw)
        quoted = re.findall(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', raw, re.M)
        self.includes = []
        self.macros = set()
        code = []
        for line in text.split("\n"):
            s = line.strip()
            if s.startswith("#"):
                m = re.match(r"#\s*define\s+([A-Za-z_][A-Za-z0-9_]*)", s)
                if m:
                    self.declared.add(m.group(1))
                    self.macros.add(m.group(1))
                m = re.match(r'#\s*include\s*[<"]([^>"]+)[>"]', line.strip())
                if m:
                    self.includes.append(m.group(1))
                self.mentioned.update(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", s))
                code.append("")
            else:
                code.append(line)
        code = "\n".join(code)
        self.tokens = TOKEN.findall(code)
        self.mentioned.update(IDENT.findall(code))
        self.mentioned -= KEYWORDS
        self.includes += quoted
        self.scope(0, len(self.tokens))
        self.finish()

    def scope(self, i, end):
        """Reads the declarations of a namespace body from token i up to end."""
        toks = self.tokens
        while i < end:
            t = toks[i]
            if t == ";":
                i += 1
            elif t == "}":
                return i + 1
            elif t == "namespace":
                j = i + 1
                while j < end and toks[j] not in ("{", ";", "="):
                    j += 1
                if j < end and toks[j] == "{":
                    outer = self.ns
                    name = "".join(t for t in toks[i + 1:j] if t != "inline")
                    if name:  # an anonymous namespace's names are seen from the one around it
                        self.ns = name if not outer else outer + "::" + name
                        self.opened.add(self.ns)
                    i = self.scope(j + 1, end)
                    self.ns = outer
                else:  # a namespace alias: a second of the same name must name the same namespace
                    k = skip_statement(toks, i, end)
                    if i + 1 < end and is_ident(toks[i + 1]):
                        self.aliases[toks[i + 1]] = "".join(toks[i + 3:k - 1])
                    i = k
            elif t == "extern" and i + 2 < end and toks[i + 1] == '""' and toks[i + 2] == "{":
                i = self.scope(i + 3, end)
            else:
                i = self.declaration(i, end)
        return i

    def declaration(self, i, end):
        """Reads one declaration at namespace scope and returns the token after it."""
        toks = self.tokens
        j = i
        stmt = []
        depth = 0  # parentheses and brackets
        while j < end:
            t = toks[j]
            if t in ("(", "["):
                depth += 1
            elif t in (")", "]"):
                depth -= 1
            elif depth == 0 and t == ";":
                stmt.append(t)
                j += 1
                break
            elif depth == 0 and t == "{":
                body_end = match_brace(toks, j, end)
                stmt.append(("{}", toks[j + 1:body_end - 1]))
                j = body_end
                # A function body, a class body followed by declarators, or a braced initializer.
                if is_function_head(stmt) and not stmt_has(stmt, "="):
                    break
                continue
            elif depth == 0 and t == "}":
                break
            stmt.append(t)
            j += 1
        before = self.declared | self.names | self.types
        self.names_of(stmt)
        for name in (self.declared | self.names | self.types) - before:
            self.decl_ns.setdefault(name, set()).add(self.ns)
        return j

    def names_of(self, stmt):
        flat = [t for t in stmt if isinstance(t, str)]
        if not flat:
            return
        if flat[0] == "using":
            # Directives and declarations both change what later unqualified names find.
            if len(flat) > 1 and flat[1] == "namespace":
                self.directives.add("using namespace " + "".join(flat[2:-1]))
            elif "=" not in flat:
                name = flat[-2] if len(flat) >= 3 else ""
                if name[:1].isupper():
                    # A class by the code's naming: a second using-declaration of the name must
                    # name the same class, or the batch fails to compile.
                    self.aliases[name] = "".join(flat[1:-1])
                else:  # a function's overloads join those of the sources after it
                    self.directives.add("using " + "".join(flat[1:-1]))
            else:  # a type alias: a second of the same name must be the same type
                self.types.add(flat[1])
                self.aliases[flat[1]] = "".join(flat[3:-1])
            return
        k = 0
        if flat[0] == "template":
            k = skip_angles(flat, 1)
        head = flat[k:]
        if head and re.fullmatch(r"[A-Z][A-Z0-9_]*", head[0]) and len(head) > 1 and head[1] == "(":
            # A macro such as TEST(...): only the matcher and action macros declare a function,
            # named by their first argument.
            if head[0].startswith(("MATCHER", "ACTION")) and len(head) > 2 and is_ident(head[2]):
                self.declared.add(head[2])
            return
        if head and head[0] == "static_assert":
            return
        for idx, t in enumerate(head):
            if t in ("struct", "class", "union", "enum"):
                nxt = idx + 1
                if t == "enum" and nxt < len(head) and head[nxt] in ("class", "struct"):
                    nxt += 1
                if nxt < len(head) and is_ident(head[nxt]):
                    self.types.add(head[nxt])
                if t == "enum" and head[idx + 1] not in ("class", "struct"):
                    for item in stmt:
                        if isinstance(item, tuple):
                            body = item[1]
                            self.names.update(tok for b, tok in enumerate(body)
                                              if is_ident(tok) and (b == 0 or body[b - 1] == ","))
                break
        # Variables: every name before "=", "[", "{", "," or ";" outside parentheses and
        # template arguments (not in a class head, whose bases are declared elsewhere).
        depth = angle = 0
        in_init = False
        class_head = any(t in ("struct", "class", "union", "enum") for t in head)
        for idx, t in enumerate([] if class_head else head):
            if t in ("(", "["):
                if t == "[" and depth == 0 and idx > 0 and is_ident(head[idx - 1]) and not qualified(head, idx - 1):
                    self.names.add(head[idx - 1])
                depth += 1
            elif t in (")", "]"):
                depth -= 1
            elif depth == 0 and t == "<":
                angle += 1
            elif depth == 0 and t == ">":
                angle = max(0, angle - 1)
            elif depth == 0 and in_init:
                if t == ",":  # the next declarator of the same declaration
                    in_init = False
                    angle = 0
            elif depth == 0 and (t in ("=", ";") or t == "," and angle == 0):
                if idx > 0 and is_ident(head[idx - 1]) and not qualified(head, idx - 1):
                    self.names.add(head[idx - 1])
                if t == "=":
                    in_init = True
        for pos, item in enumerate(stmt):
            if isinstance(item, tuple):
                before = [t for t in stmt[:pos] if isinstance(t, str)]
                if any(t in ("struct", "class", "union", "enum") for t in before):
                    break  # a class head: its name is taken above, its bases are not declared here
                if before and is_ident(before[-1]) and not qualified(before, len(before) - 1):
                    self.names.add(before[-1])
        # The function (or function-like object) a declaration names: the name before the first
        # "(" outside parentheses, or a variable initialised with a lambda.
        depth = 0
        for idx, t in enumerate(head):
            if t == "operator" and depth == 0:
                if not qualified(head, idx):
                    rest = head[idx + 1:]
                    if rest[:2] == ["(", ")"]:
                        rest = rest[2:]
                    if "(" in rest:
                        self.hooks.append(("operator" + "".join(rest[:rest.index("(")]),
                                           params(rest, rest.index("("))))
                break
            if t == "(" and depth == 0:
                if idx > 0 and is_ident(head[idx - 1]) and not qualified(head, idx - 1):
                    name = head[idx - 1]
                    self.declared.add(name)
                    if name in ADL_HOOKS:
                        self.hooks.append((name, params(head, idx)))
                break
            if t == "=" and depth == 0:
                if idx > 0 and is_ident(head[idx - 1]) and idx + 1 < len(head) and head[idx + 1] == "[":
                    self.declared.add(head[idx - 1])
                break
            if t in ("(", "["):
                depth += 1
            elif t in (")", "]"):
                depth -= 1

    def finish(self):
        """Free operators and lookup hooks are safe in a batch only for this source's own types."""
        self.names |= self.types | self.declared
        for name, names in self.hooks:
            if not (set(names) & self.types):
                self.unbatchable = f"declares {name} for types it does not define"
                return


def params(toks, open_idx):
    depth = 0
    out = []
    for t in toks[open_idx:]:
        if t == "(":
            depth += 1
        elif t == ")":
            depth -= 1
            if depth == 0:
                break
        elif is_ident(t):
            out.append(t)
    return out


def is_ident(t):
    return t not in KEYWORDS and IDENT_ONLY.fullmatch(t) is not None


def qualified(toks, idx):
    return idx > 0 and toks[idx - 1] in ("::", ".", "->")


def stmt_has(stmt, tok):
    return any(t == tok for t in stmt if isinstance(t, str))


def is_function_head(stmt):
    """True when a brace after these tokens opens a function body (not a class body or initializer)."""
    flat = [t for t in stmt if isinstance(t, str)]
    if flat and flat[0] == "template":
        flat = flat[skip_angles(flat, 1):]
    if ")" not in flat:
        return False
    paren = flat.index("(") if "(" in flat else len(flat)
    return not any(t in ("struct", "class", "union", "enum") for t in flat[:paren])


def skip_angles(toks, k):
    if k < len(toks) and toks[k] == "<":
        depth = 0
        while k < len(toks):
            if toks[k] == "<":
                depth += 1
            elif toks[k] == ">":
                depth -= 1
                if depth == 0:
                    return k + 1
            k += 1
    return k


def match_brace(toks, j, end):
    depth = 0
    while j < end:
        if toks[j] == "{":
            depth += 1
        elif toks[j] == "}":
            depth -= 1
            if depth == 0:
                return j + 1
        j += 1
    return end


def skip_statement(toks, i, end):
    while i < end and toks[i] != ";":
        i += 1
    return i + 1


class Headers:
    """The project's headers that sources include, found in the source tree by the path they are
    included by, each scanned once."""

    def __init__(self, root):
        self.by_name = {}
        self.scans = {}
        for dirpath, dirnames, files in os.walk(root):
            dirnames[:] = [d for d in dirnames if not d.startswith((".", "build"))]
            for f in files:
                if f.endswith((".h", ".hpp", ".hxx", ".inc")):
                    self.by_name.setdefault(f, []).append(os.path.join(dirpath, f))

    def resolve(self, including, name):
        local = os.path.normpath(os.path.join(os.path.dirname(including), name))
        if os.path.isfile(local):
            return [local]
        tail = "/" + name.lstrip("./")
        return [p for p in self.by_name.get(os.path.basename(name), []) if p.endswith(tail)]

    def scan(self, path):
        if path not in self.scans:
            self.scans[path] = Scan(path)
        return self.scans[path]

    def closure(self, source):
        """Every project header the source includes, directly or through another."""
        seen = set()
        todo = [(source.path, name) for name in source.includes]
        while todo:
            including, name = todo.pop()
            for path in self.resolve(including, name):
                if path not in seen:
                    seen.add(path)
                    todo += [(path, n) for n in self.scan(path).includes]
        return seen


def attach_headers(scans, headers):
    """Gives each source its headers; their directives become the source's own."""
    for s in scans:
        s.headers = headers.closure(s)
        for h in s.headers:
            s.directives |= headers.scan(h).directives
        s.header_scans = headers


def seen_by(y, x):
    """The names y's code and the headers it parses after x can resolve: y's own and those of
    the headers y includes that x does not (a header both include is parsed before either
    source's own declarations)."""
    names = set(y.mentioned)
    for h in getattr(y, "headers", set()) - getattr(x, "headers", set()):
        names |= y.header_scans.scan(h).mentioned
    return names


def reach(y):
    """The namespaces whose names y's unqualified names can find: the global one, those y opens
    and those its using-directives name, with the namespaces around each."""
    spaces = {""}
    for full in set(y.opened) | {d[len("using namespace "):].lstrip(":") for d in y.directives
                                 if d.startswith("using namespace ")}:
        parts = full.split("::")
        spaces |= {"::".join(parts[:k]) for k in range(1, len(parts) + 1)}
    return spaces


def exclusive(x, y):
    """The scans of the headers x includes and y does not."""
    return [x.header_scans.scan(h) for h in getattr(x, "headers", set()) - getattr(y, "headers", set())]


def declared_for(x, y):
    """What x brings into the batch that y's unqualified names could find and y would not see
    alone: x's own declarations, the macros of the headers x includes and y does not, and their
    declarations in namespaces y reaches."""
    # An alias of x that y does not declare alike makes y's use of the name ambiguous with
    # whatever y finds by it alone.
    names = x.declared | x.names | {n for n, to in x.aliases.items() if y.aliases.get(n) != to}
    spaces = reach(y)
    for scan in exclusive(x, y):
        names = names | scan.macros | {n for n, nss in scan.decl_ns.items() if nss & spaces}
    return names


def declarations(x, y):
    """(name, namespace) of what x declares that y does not see alone: x's own and those of the
    headers x includes and y does not."""
    pairs = {(n, ns) for n, nss in x.decl_ns.items() for ns in nss}
    for scan in exclusive(x, y):
        pairs |= {(n, ns) for n, nss in scan.decl_ns.items() for ns in nss}
    return pairs


def conflict(a, b):
    """Why sources a and b may not share a batch whatever their order, or None."""
    for s in (a, b):
        if s.unbatchable:
            return f"{os.path.basename(s.path)} {s.unbatchable}"
    twice = {n for n, _ in declarations(a, b) & declarations(b, a)}
    clash = sorted(twice | (a.names & b.names) | (a.names & set(b.aliases)) | (b.names & set(a.aliases))
                   | {n for n in set(a.aliases) & set(b.aliases) if a.aliases[n] != b.aliases[n]})
    if clash:
        return f"both declare `{clash[0]}`"
    for x, y in ((a, b), (b, a)):
        # A function of one that the other names may win its overload resolution; a variable or
        # type of one that the other names makes the name ambiguous.
        shared = sorted(declared_for(x, y) & seen_by(y, x))
        if shared:
            return f"{os.path.basename(x.path)} declares `{shared[0]}`, which {os.path.basename(y.path)} names"
    return None


def ordered(members):
    """The members in batch order, or None when in that order a source would see directives that
    are not its own: every source's directives must hold all of those before it."""
    # The members keep the sources' order, in which their tests register (a test may rely on
    # being the program's first).
    order = sorted(members, key=lambda s: s.index)
    if all(x.directives <= y.directives for x, y in zip(order, order[1:])):
        return order
    return None


def make_groups(scans, size):
    groups = []
    for s in scans:
        for g in groups:
            if len(g) < size and all(conflict(s, o) is None for o in g) and ordered(g + [s]):
                g.append(s)
                break
        else:
            groups.append([s])
    return [ordered(g) for g in groups if len(g) > 1]


def check_group(members):
    """Why the batch, in this order, may change what a member means, or None."""
    for x in range(len(members)):
        for y in range(x + 1, len(members)):
            why = conflict(members[x], members[y])
            if why:
                return why
        earlier = set().union(*(m.directives for m in members[:x])) if x else set()
        if not earlier <= members[x].directives:
            extra = sorted(earlier - members[x].directives)[0]
            return f"{os.path.basename(members[x].path)} would see `{extra}` of a source before it"
    return None


def groups_text(groups):
    return "".join("|".join(s.path for s in g) + "\n" for g in groups)


def read_groups(path):
    try:
        with open(path, encoding="utf-8") as f:
            return [line.rstrip("\n").split("|") for line in f if line.strip()]
    except OSError:
        return None


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def write_batches(target, groups, groups_file, batch_dir):
    write_if_changed(groups_file, groups_text(groups))
    for n, g in enumerate(groups):
        text = f"// Unity batch {n} of {target}, written by cmake/unity_groups.py.\n"
        text += "".join(f'#include "{s.path}"\n' for s in g)
        write_if_changed(os.path.join(batch_dir, f"{target}_unity_{n}.cpp"), text)


def main(argv):
    p = argparse.ArgumentParser()
    p.add_argument("--target", required=True)
    p.add_argument("--size", type=int, default=8)
    p.add_argument("--groups", required=True, help="the file listing each batch's sources, one batch a line")
    p.add_argument("--batch-dir", help="write the groups and the batch sources there")
    p.add_argument("--check", action="store_true", help="check the written groups against the sources")
    p.add_argument("--stamp")
    p.add_argument("--public", help="a pattern of names that one header every source includes declares, "
                   "once and with one signature (a batch adds nothing to what they resolve to)")
    p.add_argument("--root", help="the source tree whose headers the sources include (default: the project)")
    p.add_argument("sources", nargs="*")
    args = p.parse_args(argv)
    sources = [os.path.abspath(s) for s in args.sources]
    public = re.compile(args.public) if args.public else None
    root = args.root or os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    scans = {}
    for n, path in enumerate(sources):
        scan = scans[path] = Scan(path)
        scan.index = n
        if public:
            scan.declared = {d for d in scan.declared if not public.fullmatch(d)}
            scan.names = {d for d in scan.names if not public.fullmatch(d)}
    attach_headers(scans.values(), Headers(root))
    if not args.check:
        write_batches(args.target, make_groups([scans[s] for s in sources], args.size), args.groups, args.batch_dir)
        return 0
    groups = read_groups(args.groups)
    problems = []
    if groups is None:
        problems.append(f"{args.groups} is missing")
        groups = []
    for n, files in enumerate(groups):
        missing = [f for f in files if f not in scans]
        if missing:
            problems.append(f"batch {n}: {missing[0]} is no longer a source")
            continue
        why = check_group([scans[f] for f in files])
        if why:
            problems.append(f"batch {n}: {why}")
    if problems:
        # A new grouping makes the next build configure again and compile the new batches.
        write_if_changed(args.groups, groups_text(make_groups([scans[s] for s in sources], args.size)))
        for prob in problems:
            print(f"unity_groups: {args.target}: {prob}", file=sys.stderr)
        print(f"unity_groups: {args.target}: its unity batches were regrouped; run the build again", file=sys.stderr)
        return 1
    if args.stamp:
        write_if_changed(args.stamp, "checked\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
