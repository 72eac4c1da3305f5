#!/usr/bin/env bash
# Runs the page's script unit tests; exit 77 (skipped) only when node is not installed.
set -euo pipefail
if ! command -v node >/dev/null; then
  echo "SKIPPED: the page script tests need node; tools/install-browser-test.sh installs it"
  exit 77
fi
exec node --test "$(dirname "$0")/page_scripts_test.mjs"
