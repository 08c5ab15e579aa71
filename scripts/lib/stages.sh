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
