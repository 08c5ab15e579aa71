# Sourced by scripts/build and scripts/test: `stage NAME COMMAND...` runs COMMAND and, when
# QUORIX_STAGE_TIMES names a file, appends "NAME SECONDS" to it (scripts/ci-time reads it).
# The command's status is passed on.
stage() {
    local name=$1
    shift
    local start=$SECONDS rc=0
    "$@" || rc=$?
    if [ -n "${QUORIX_STAGE_TIMES:-}" ]; then
        echo "$name $((SECONDS - start)) $rc" >>"$QUORIX_STAGE_TIMES"
    fi
    return $rc
}

# `configure_tree NAME DIR CMAKE_ARGS...` configures DIR with Ninja as the stage NAME, unless it
# is configured already.
configure_tree() {
    local name=$1 dir=$2
    shift 2
    [ -f "$dir/build.ninja" ] || stage "$name" cmake -S . -B "$dir" -G Ninja "$@"
}

# `build_tree ARGS...` runs `cmake --build ARGS...`. A build whose sources changed so that their
# unity batches no longer hold regroups them and stops, asking for another run: it is run once
# more then, and any other failure is passed on as it is.
build_tree() {
    local log rc=0
    log=$(mktemp)
    cmake --build "$@" 2>&1 | tee "$log" || rc=${PIPESTATUS[0]}
    if [ "$rc" != 0 ] && grep -q "unity batches were regrouped; run the build again" "$log"; then
        rc=0
        cmake --build "$@" || rc=$?
    fi
    rm -f "$log"
    return $rc
}
