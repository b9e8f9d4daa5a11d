#!/bin/sh
# The zip as a user gets it: unpacked into a folder of its own, the command run from there (its
# version, an export of the demo store) and the window started and closed, under Wine.
# Usage: test-package.sh ZIP CMAKE WINE_RUN WINE_SERVER MAKE_DEMO_STORE WORK_FOLDER
set -eu
zip=$1 cmake=$2 wine_run=$3 wine_server=$4 make_demo_store=$5 work=$6

# A Unix path as Windows programs under Wine name it (drive Z: is the Unix root).
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
fail() { echo "test-package: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/unpacked"
(cd "$work/unpacked" && "$cmake" -E tar xf "$zip")
folder="$work/unpacked/$(basename "$zip" .zip)"
expected="LESMEG.txt
LISENSER/GCC-runtime.txt
LISENSER/MinGW-w64.txt
LISENSER/SQLite.txt
PalvoWinExport.exe
palvo-export.exe"
contents=$(cd "$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$contents" = "$expected" ] || fail "the zip holds:
$contents"

version=$("$wine_run" "$folder/palvo-export.exe" --version)
[ "$version" = "palvo-export 1.0.0 (20)" ] || fail "--version gave '$version'"

"$wine_run" "$make_demo_store" "$(windows_path "$work/demo")" >/dev/null
"$wine_run" "$folder/palvo-export.exe" --quiet \
    --store "$(windows_path "$work/demo/Dalmund/Palvo KVX/PalvoKVX.db")" \
    --output "$(windows_path "$work/output")" >"$work/totals" ||
    fail "the export ended with status $?"
pages=$(find "$work/output/Palvo-eksport" -name '*.htm' | wc -l)
[ "$pages" -eq 4 ] || fail "the export wrote $pages pages, not 4"

# The window, on the build's virtual display: asked to close as the system asks a program to
# end (taskkill without /f sends WM_CLOSE to the program's windows), it ends with status 0. The
# request is repeated until the program has ended, for it reaches only a window already up.
"$wine_server" run-on-display "$folder/PalvoWinExport.exe" &
window=$!
tries=0
while kill -0 "$window" 2>/dev/null; do
    tries=$((tries + 1))
    [ $tries -le 60 ] || { kill "$window"; fail "the window did not close"; }
    "$wine_run" taskkill /im PalvoWinExport.exe >/dev/null 2>&1 || true
    sleep 1
done
status=0
wait "$window" || status=$?
[ $status -eq 0 ] || fail "the window ended with status $status"
