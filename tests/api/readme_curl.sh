#!/usr/bin/env bash
# Inside the sandbox with the demo installation: hoi-cli serve with the demo project answers every curl
# line of the README's control API section, as written there, and keeps serving after the search they
# start.
#   readme_curl.sh README HOI_CLI PROJECT
set -euo pipefail
readme=$1 cli=$2 project=$3
[ "${HOI_SANDBOX:-}" = 1 ] || { echo "runs only inside scripts/sandbox" >&2; exit 2; }
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT

mkfifo "$work/log"
"$cli" --project "$project" serve > "$work/log" &
server=$!
# The server is up once it says so.
while read -r line; do
    case $line in *"Control API listening"*) break ;; esac
done < "$work/log"
cat "$work/log" > /dev/null &

# Waits until no search or apply runs: subscribed to the events first, so that the end cannot slip by.
wait_idle() {
    local first
    exec 3< <(timeout 60 curl -s -N http://127.0.0.1:8420/api/v1/events)
    read -r first <&3
    if ! curl -s http://127.0.0.1:8420/api/v1/health | grep -q '"busy":false'; then
        grep -q -m1 '"kind":"idle"' <&3
    fi
    exec 3<&-
}

mapfile -t lines < <(sed -n '/^## Control API/,/^## /p' "$readme" | grep '^curl ')
[ ${#lines[@]} -ge 6 ] || { echo "the README has no curl lines"; exit 1; }
for line in "${lines[@]}"; do
    echo "+ $line"
    case $line in *POST*) wait_idle ;; esac
    rc=0
    # Every line must succeed (--fail turns an HTTP error into one); the event stream is cut after 2 s.
    out=$(eval "${line/curl /curl --fail --max-time 2 }") || rc=$?
    printf '%.300s\n' "$out"
    case $line in
    *events*) [ $rc -eq 28 ] && [[ $out == *": events of the console"* ]] ;;
    *) [ $rc -eq 0 ] && [[ $out == "{"* || $out == "["* ]] ;;
    esac || { echo "unexpected answer (exit code $rc)"; exit 1; }
done
# Serving goes on after what its clients started has ended, until the signal, which ends it cleanly.
wait_idle
curl -s --fail --max-time 2 http://127.0.0.1:8420/api/v1/health > /dev/null ||
    { echo "the server stopped after its clients' search"; exit 1; }
kill -TERM "$server"
rc=0
wait "$server" || rc=$?
[ $rc -eq 0 ] || { echo "serve ended with exit code $rc on SIGTERM"; exit 1; }
echo "readme curl lines answered"
