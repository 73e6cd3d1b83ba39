#!/usr/bin/env bash
# Every C++ source of the tree is as clang-format (the repo's .clang-format) leaves it.
#   check_format.sh SOURCE_DIR
set -euo pipefail
cd "$1"
bad=$(git ls-files '*.cpp' '*.h' | xargs -P 8 -n 40 sh -c '
  for f; do clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh)
if [ -n "$bad" ]; then
  echo "not clang-format clean (mend with: clang-format -i FILE):"
  echo "$bad"
  exit 1
fi
echo "format: every source is clang-format clean"
