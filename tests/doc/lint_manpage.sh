#!/usr/bin/env bash
# The manual page renders without a single warning (groff -ww); skipped (77) where
# groff is not installed.
set -u
page="$1"
command -v groff >/dev/null 2>&1 || { echo "groff not installed: manual page not linted"; exit 77; }
warnings=$(groff -ww -z -man "$page" 2>&1)
if [ -n "$warnings" ]; then
  printf '%s\n' "$warnings"
  exit 1
fi
# Rendering as man does must not warn either.
warnings=$(MANWIDTH=80 man -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { printf '%s\n' "$warnings"; exit 1; }
echo "manual page lints clean"
