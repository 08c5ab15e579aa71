#!/usr/bin/env bash
# The backports detection of scripts/install-deps over sample sources files, one-line and deb822:
# a commented-out backports line, a disabled stanza and a source-package entry are no backports source.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
# Sourcing defines the script's functions and runs nothing else.
# shellcheck source=../install-deps
source "$root/scripts/install-deps"
set +e

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# expect <yes|no> <label> <file contents>
expect() {
    local want=$1 label=$2
    printf '%s\n' "$3" > "$tmp/sample"
    local got=no
    if has_backports_source bookworm "$tmp/sample"; then got=yes; fi
    if [ "$got" != "$want" ]; then
        echo "FAIL: $label: expected $want, got $got" >&2
        failures=$((failures + 1))
    else
        echo "ok: $label"
    fi
}

expect yes "one-line source" "deb http://deb.debian.org/debian bookworm-backports main"
expect yes "one-line source with options" "deb [signed-by=/usr/share/keyrings/k.gpg] http://m/debian bookworm-backports main"
expect no "commented-out line" "# deb http://deb.debian.org/debian bookworm-backports main"
expect no "commented-out line without a space" "#deb http://deb.debian.org/debian bookworm-backports main"
expect no "indented comment" "   # deb http://deb.debian.org/debian bookworm-backports main"
expect no "a trailing comment naming it" "deb http://deb.debian.org/debian bookworm main # bookworm-backports"
expect no "only the plain suite" "deb http://deb.debian.org/debian bookworm main"
expect no "another release's backports" "deb http://deb.debian.org/debian bullseye-backports main"
expect no "the sloppy suite" "deb http://deb.debian.org/debian bookworm-backports-sloppy main"
expect yes "deb822 stanza" "Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates bookworm-backports
Components: main"
expect no "deb822 stanza with the suite commented out" "Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
# Suites: bookworm-backports
Components: main"
expect no "deb822 stanza commented out whole" "# Types: deb
# URIs: http://deb.debian.org/debian
# Suites: bookworm-backports
# Components: main"
expect no "deb822 stanza that is not enabled" "Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm-backports
Components: main
Enabled: no"
expect yes "an enabled stanza after a disabled one" "Types: deb
URIs: http://m/debian
Suites: bookworm-backports
Enabled: no

Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm-backports
Enabled: yes"
expect no "deb822 source packages only" "Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm-backports"
expect yes "deb822 binary and source packages" "Types: deb deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm-backports"
expect no "a deb-src line" "deb-src http://deb.debian.org/debian bookworm-backports main"

# Several files: found in any of them; a missing one is skipped.
printf '# deb http://m/debian bookworm-backports main\n' > "$tmp/a.list"
printf 'deb http://m/debian bookworm-backports main\n' > "$tmp/b.list"
if ! has_backports_source bookworm "$tmp/missing.list" "$tmp/a.list" "$tmp/b.list"; then
    echo "FAIL: a source in the second file is not found" >&2
    failures=$((failures + 1))
fi
if has_backports_source bookworm "$tmp/missing.list" "$tmp/a.list"; then
    echo "FAIL: only commented-out lines and a missing file count as a source" >&2
    failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "all passed"
