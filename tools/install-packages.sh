#!/usr/bin/env bash
# Installs the Debian packages that are not installed yet (apt-get, with sudo when not root).
# Usage: tools/install-packages.sh (set | package)...
# A set names a list kept only here:
#   build     building the engine, its tests and the play page's server
#   test      what the tests need beyond that: the outside engines (the campaigns'
#             opponents too), the package check, the GNU parallel and Slurm campaign paths
#   sanitize  the compiler and runtime of the sanitizer and fuzzing builds
set -euo pipefail
declare -A sets=(
  [build]="cmake g++ libgtest-dev pkg-config libcpp-httplib-dev nlohmann-json3-dev"
  [test]="dpkg-dev file stockfish ethereal-chess toga2 glaurung parallel slurm-wlm munge"
  [sanitize]="clang libclang-rt-14-dev"
)
wanted=()
for name in "$@"; do
  if [ -n "${sets[$name]+set}" ]; then
    read -ra members <<< "${sets[$name]}"
    wanted+=("${members[@]}")
  else
    wanted+=("$name")
  fi
done
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
