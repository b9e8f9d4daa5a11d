#!/usr/bin/env bash
# Ctrl-C in the console of palvo-export.exe under Wine: the run stops after the page being
# written, with exit status 130, leaving whole pages only. Wine delivers Ctrl-C to a console
# program only under a terminal, so the program runs under script(1)'s pseudo-terminal and the
# key is typed into it once the first page is there.
# usage: ctrl-c-under-wine.sh WINE-RUN PALVO-EXPORT.EXE SQLITE3 WORK-FOLDER
set -euo pipefail
wine_run=$1 program=$2 sqlite=$3 work=$4

rm -rf "$work"
mkdir -p "$work/out"
"$sqlite" "$work/PalvoKVX.db" <<'SQL'
CREATE TABLE ConversationEntities (Id INTEGER PRIMARY KEY, ContactNumber TEXT,
    ContactFirstName TEXT, ContactLastName TEXT, ContactOrganization TEXT);
CREATE TABLE MessageEntities (Id INTEGER PRIMARY KEY, ContactNumber TEXT,
    TimeStampUnixTime INTEGER, Direction INTEGER, Payload TEXT, AttachmentGroup TEXT,
    FileName TEXT, ServerId TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)
INSERT INTO ConversationEntities (ContactNumber) SELECT 'c' || i FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload)
    SELECT 'c' || (i % 20000 + 1), 1709283600000 + i, i % 2, 'Melding ' || i FROM n;
SQL

pages="$work/out/Palvo-eksport"
type_ctrl_c_after_first_page() {
    for _ in $(seq 600); do
        if compgen -G "$pages/*.htm" >/dev/null; then
            printf '\003'
            sleep 5 # keeps the terminal open while the program stops
            return
        fi
        sleep 0.1
    done
}

status=0
type_ctrl_c_after_first_page |
    script --quiet --return --command \
        "'$wine_run' '$program' --quiet --store 'Z:$work/PalvoKVX.db' --output 'Z:$work/out'" \
        /dev/null >"$work/console" || status=$?

count=0
for page in "$pages"/*; do
    case "$page" in
    *.htm) ;;
    *) echo "not a page: $page"; exit 1 ;;
    esac
    if [ "$(tail -c 9 "$page" | od -An -c | tr -d ' ')" != '</html>\r\n' ]; then
        echo "page cut short: $page"
        exit 1
    fi
    count=$((count + 1))
done
echo "exit status $status, $count whole pages"
[ "$status" -eq 130 ] && [ "$count" -gt 0 ] && [ "$count" -lt 20000 ]
