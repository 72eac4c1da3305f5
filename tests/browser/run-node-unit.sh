#!/usr/bin/env bash
# Runs the page's script unit tests; exit 77 (skipped) only when node is not installed.
set -euo pipefail
if ! command -v node >/dev/null; then
  echo "SKIPPED: the page script tests need node; tools/install-browser-test.sh installs it"
  exit 77
fi
here="$(dirname "$0")"
exec node --test "$here/page_scripts_test.mjs" "$here/history_scripts_test.mjs" "$here/review_scripts_test.mjs"
