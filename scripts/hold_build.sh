# Sourced by the commands that build or test: one such run at a time holds a
# clone's build/, so that a second run stops at once instead of rebuilding what
# the first one is testing or racing it for the servers' names under Wine.
# hold_build SCRIPT ARGS... runs SCRIPT again under the lock and exits with its
# status; in that run, and in the commands it starts, it returns at once.
# flock(1) itself holds the lock (-o): a Wine server or anything else the run
# leaves behind never keeps it.
hold_build() {
  [ "${ZV_BUILD_HELD:-}" = "$PWD" ] && return 0
  mkdir -p build
  local status=0
  ZV_BUILD_HELD=$PWD flock -n -o -E 75 build/.run.lock "$@" || status=$?
  [ $status -ne 75 ] || {
    echo "another scripts/build.sh or scripts/test.sh run holds $PWD/build; try again when it has ended" >&2
    exit 1
  }
  exit $status
}
