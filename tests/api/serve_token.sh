#!/usr/bin/env bash
# Inside the sandbox: hoi-cli serve on the console's address, which other machines reach, demands the
# token it is given through --token-file or through HOI_API_TOKEN, and never writes the token out.
#   serve_token.sh HOI_CLI
set -euo pipefail
cli=$1
[ "${HOI_SANDBOX:-}" = 1 ] || { echo "runs only inside scripts/sandbox" >&2; exit 2; }
work=$(mktemp -d)
server=
trap '[ -z "$server" ] || kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
address=${HOI_SANDBOX_CONSOLE_ADDR%/*}:8420
url=http://$address/api/v1/health

# serve_with TOKEN ARGS...: serves with the arguments until it says it listens; its output in $work/log.
serve_with() {
    local token=$1 line
    shift
    rm -f "$work/log" "$work/fifo"
    mkfifo "$work/fifo"
    "$@" > "$work/fifo" 2>&1 &
    server=$!
    while read -r line; do
        echo "$line" >> "$work/log"
        case $line in *"Control API listening"*) break ;; esac
    done < "$work/fifo"
    cat "$work/fifo" >> "$work/log" &
}

status_of() {
    curl -s -o /dev/null -w '%{http_code}' --max-time 5 "$@" "$url"
}

check_source() {
    local name=$1 token=$2
    [ "$(status_of)" = 401 ] || { echo "$name: a request without the token was not refused"; exit 1; }
    [ "$(status_of -H "Authorization: Bearer wrong$token")" = 401 ] ||
        { echo "$name: a request with a wrong token was not refused"; exit 1; }
    [ "$(status_of -H "Authorization: Bearer $token")" = 200 ] ||
        { echo "$name: a request with the token was not served"; exit 1; }
    kill -TERM "$server"
    wait "$server"
    server=
    if grep -q "$token" "$work/log"; then
        echo "$name: serve wrote the token out"
        exit 1
    fi
    echo "$name: token demanded"
}

file_token=f1le7oken0123456789abcdef012345
printf '%s\n' "$file_token" > "$work/token"
chmod 0640 "$work/token"
serve_with "$file_token" "$cli" serve --listen "$address" --token-file "$work/token"
check_source --token-file "$file_token"

env_token=env7oken0123456789abcdef0123456
serve_with "$env_token" env HOI_API_TOKEN="$env_token" "$cli" serve --listen "$address"
check_source HOI_API_TOKEN "$env_token"
echo "serve demands the token it is given"
