# Sourced by run.sh, test.sh and refresh-golden.sh: one build folder configured
# with the same flags, so the second command compiles only what the first did not.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TIVARA_BUILD_DIR:-$here/build}
case "$build" in /*) ;; *) build=$here/$build ;; esac

configure() {
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTIVARA_WERROR=ON >/dev/null
}

# A path as the user can type it from the repository's folder.
shown() { case "$1" in "$here"/*) echo "${1#"$here"/}" ;; *) echo "$1" ;; esac; }
