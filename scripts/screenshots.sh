#!/usr/bin/env bash
# Regenerates the README's pictures of the wizard, docs/wizard-light.png and docs/wizard-dark.png (the welcome page
# in the light and the dark theme): builds BUILD_DIR (default build/), runs the wizard's theme screenshot tests there
# (the tests under tests/*/ named wizard*_test.cpp that save BUILD_DIR/screenshots/wizard-<page>-{light,dark}.png)
# and copies their two welcome-page pictures.
#   scripts/screenshots.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
shots=$build/screenshots

BUILD_DIR=$build "$root/scripts/build.sh"

# The tests that save the wizard's pictures in both themes, as ctest names them (<folder>.<file name>).
tests=()
for src in "$root"/tests/*/wizard*_test.cpp; do
    [ -f "$src" ] || continue
    grep -q -- '-dark\.png' "$src" || continue
    tests+=("$(basename "$(dirname "$src")").$(basename "$src" .cpp)")
done
if [ ${#tests[@]} -eq 0 ]; then
    echo "no wizard screenshot tests found under tests/" >&2
    exit 1
fi
regex="^($(IFS='|'; echo "${tests[*]}" | sed 's/\./\\./g'))\$"

# Only pictures of this run count: those newer than the mark.
mkdir -p "$shots"
mark=$build/screenshots.mark
touch "$mark"
sleep 1
echo "== ctest -R '$regex'"
(cd "$build" && ctest -R "$regex" --output-on-failure)

# The welcome page in one theme: of the pictures that name the page and the theme, the plainest (not those of another
# language, scale or menu, which carry more words in their names).
pick() {
    local theme=$1
    find "$shots" -maxdepth 1 -name 'wizard-*.png' -newer "$mark" | grep -i welcome | grep -i -- "$theme" |
        awk '{ print length($0) "\t" $0 }' | sort -n | head -1 | cut -f2-
}

mkdir -p "$root/docs"
for theme in light dark; do
    picture=$(pick "$theme") || true
    if [ -z "$picture" ]; then
        echo "no welcome-page picture in the $theme theme under $shots" >&2
        exit 1
    fi
    cp "$picture" "$root/docs/wizard-$theme.png"
    echo "docs/wizard-$theme.png <- ${picture#"$build"/}"
done
