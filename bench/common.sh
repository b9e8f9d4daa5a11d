# What the benchmark scripts share: the medians, one timed run with the disk idle, and the peak
# of a command's private memory. Sourced with $scratch set to a folder of the script's own.

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs a command once, the disk idle; prints its wall seconds, its peak resident KB and the last line it
# printed (the window benchmark prints the seconds of the click alone).
once() {
    rm -rf "$scratch/output" "$scratch/home" && mkdir -p "$scratch/home/Documents"
    # What the run before wrote goes to disk first, not during this run.
    sync
    /usr/bin/time -f '%e %M' -o "$scratch/time" "$@" >"$scratch/stdout" 2>"$scratch/stderr" ||
        { cat "$scratch/stderr" >&2; exit 1; }
    read -r seconds kilobytes <"$scratch/time"
    echo "$seconds $kilobytes $(tail -n 1 "$scratch/stdout")"
}

# The peak of a command's private (anonymous) memory in KB, sampled every 10 ms. Its resident
# size also counts the store's pages that it reads through a mapping: those are the system's
# file cache, shared and given back under pressure, not memory of its own.
privatePeak() {
    rm -rf "$scratch/output"
    "$@" >/dev/null 2>&1 &
    local pid=$! peak=0 now
    while now=$(awk '/^RssAnon:/ { print $2 }' "/proc/$pid/status" 2>/dev/null) && [ -n "$now" ]; do
        [ "$now" -gt "$peak" ] && peak=$now
        sleep 0.01
    done
    wait "$pid"
    echo "$peak"
}

# The Release build and /usr/bin/time, which the scripts time with.
prepareBench() {
    .ci/install-deps
    if ! command -v /usr/bin/time >/dev/null; then
        local sudo=()
        [ "$(id -u)" -ne 0 ] && sudo=(sudo)
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq time
    fi
    cmake --preset release >/dev/null
    cmake --build --preset release >/dev/null
}
