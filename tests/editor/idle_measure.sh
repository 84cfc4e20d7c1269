# Sourced by the idle checks (standalone_idle_cpu.sh, jalv_gtk_idle_cpu.sh): what a process and
# each of its threads cost while it is left alone, from /proc.
#
#   idle_snapshot PID FILE        one line per thread: id, name, wake-ups, CPU ticks so far
#   idle_totals PID               the whole process: "<wake-ups> <CPU ticks>"
#   idle_measure PID SECONDS      leaves PID alone for SECONDS: $work/idle.before and
#                                 $work/idle.after (snapshots), $work/idle.totals ("<wake-ups>
#                                 <ticks> before, <wake-ups> <ticks> after"); false when PID ended
#   idle_by_thread BEFORE AFTER SECONDS
#                                 per thread that woke at least once a second or took CPU:
#                                 "id name wake-ups/s cpu%"
#
# Every time a thread goes to sleep and is woken again counts one voluntary context switch: their
# sum over all threads is the number of wake-ups. CPU is user + system time, in clock ticks.

idle_hz="$(getconf CLK_TCK)"

idle_snapshot() {
    local t
    for t in /proc/"$1"/task/*; do
        # The fields after the name (which may hold spaces): state is the first, then
        # utime and stime are the 12th and 13th.
        printf '%s %s %s %s\n' "${t##*/}" "$(tr ' ' '_' < "$t/comm")" \
            "$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$t/status")" \
            "$(sed 's/^.*) //' "$t/stat" | awk '{ print $12 + $13 }')"
    done 2>/dev/null > "$2"
}

idle_totals() {
    printf '%s %s\n' \
        "$(cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s + 0 }')" \
        "$(sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }')"
}

idle_by_thread() {
    awk -v s="$3" -v hz="$idle_hz" 'NR == FNR { wakes[$1] = $3; ticks[$1] = $4; next }
        ($1 in wakes) {
            w = ($3 - wakes[$1]) / s; c = 100 * ($4 - ticks[$1]) / hz / s
            if (w >= 1 || c > 0) printf "%s %s %.0f %.2f\n", $1, $2, w, c
        }' "$1" "$2"
}

idle_measure() {
    idle_snapshot "$1" "$work/idle.before"
    local before
    before="$(idle_totals "$1")"
    sleep "$2"
    kill -0 "$1" 2>/dev/null || return 1
    printf '%s %s\n' "$before" "$(idle_totals "$1")" > "$work/idle.totals"
    idle_snapshot "$1" "$work/idle.after"
}
