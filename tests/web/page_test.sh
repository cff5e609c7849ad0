#!/usr/bin/env bash
# The web page's test (page_test.js) with what it needs: the page as the build wrote
# it, Chromium, Node.js and puppeteer-core, which `npm ci` installs from the lock file
# beside this script into the build tree (once, and again when the lock file
# changes). Skips (77), saying why, when one of them is not there.
#
# Usage: page_test.sh BUILD SOURCE TOVIX FIXTURE_TOOL
set -euo pipefail
build=$1 source=$2 tovix=$3 tool=$4

skip() {
  echo "SKIPPED: $*"
  exit 77
}

[ -f "$build/web/index.html" ] && [ -f "$build/web/tovix-wasm.wasm" ] ||
  skip "the web page is not built: em++ (Debian's emscripten) is not installed"
browser=""
for candidate in chromium chromium-browser google-chrome; do
  if command -v "$candidate" >/dev/null 2>&1; then
    browser=$(command -v "$candidate")
    break
  fi
done
[ -n "$browser" ] || skip "Chromium is not installed: the page is not tried in a browser"
command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || skip "Node.js or npm is not installed"

modules=$build/web-test
if ! cmp -s "$source/tests/web/package-lock.json" "$modules/package-lock.json" ||
  [ ! -d "$modules/node_modules/puppeteer-core" ]; then
  mkdir -p "$modules"
  cp "$source/tests/web/package.json" "$source/tests/web/package-lock.json" "$modules/"
  (cd "$modules" && npm ci --no-audit --no-fund --loglevel=error) ||
    skip "npm ci could not install puppeteer-core (is the npm registry reachable?)"
fi

pictures=$(mktemp -d)
trap 'rm -rf "$pictures"' EXIT
"$tool" "$pictures/fixtures" >/dev/null
NODE_PATH=$modules/node_modules node "$source/tests/web/page_test.js" --page "$build/web" --tovix "$tovix" \
  --pictures "$pictures/fixtures" --corpus "$source/../shared/corpus" --chromium "$browser"
