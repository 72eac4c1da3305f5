#!/usr/bin/env bash
# Installs what the real-browser test needs: Debian's chromium, node and npm when missing, and
# the pinned puppeteer-core from tests/browser/package-lock.json.
# Usage: tools/install-browser-test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-packages.sh chromium
# Node may come from outside Debian; only fall back to Debian's packages when it is missing.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  tools/install-packages.sh nodejs npm
fi
# npm ci starts from scratch each time; skip it while the installed tree matches the lockfile.
cd tests/browser
stamp=node_modules/.installed-package-lock.json
if ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json "$stamp"
fi
