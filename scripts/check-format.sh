#!/usr/bin/env bash
# Checks that every C++ source of the repository is formatted as the committed .clang-format says; names the files
# that are not (fix them with: clang-format -i FILE).
set -euo pipefail
cd "$(dirname "$0")/.."
unformatted=()
while IFS= read -r file; do
    if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
        unformatted+=("$file")
    fi
done < <(git ls-files '*.cpp' '*.h')
if [ ${#unformatted[@]} -gt 0 ]; then
    printf 'not formatted: %s\n' "${unformatted[@]}" >&2
    exit 1
fi
echo "format: all sources formatted"
