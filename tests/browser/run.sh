#!/usr/bin/env bash
# Runs one browser case; exit 77 (skipped) only when chromium or node is not installed.
# Usage: tests/browser/run.sh game|adaptive|history|storage|review <talvek binary> <reports dir>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
chromium="${CHROMIUM:-/usr/bin/chromium}"
if [ ! -x "$chromium" ] || ! command -v node >/dev/null; then
  echo "SKIPPED: the browser test needs chromium ($chromium) and node; tools/install-browser-test.sh installs them"
  exit 77
fi
if [ ! -d "$here/node_modules/puppeteer-core" ]; then
  echo "FAILED: puppeteer-core is not installed in tests/browser; run tools/install-browser-test.sh"
  exit 1
fi
CHROMIUM="$chromium" exec node "$here/play_page_test.mjs" "$@"
