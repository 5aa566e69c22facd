#!/usr/bin/env bash
# Inside the sandbox with the demo installation: Dredd (tools/contract) sends every request that
# docs/openapi.yaml documents, with its examples, to hoi-cli serve with the demo project, and checks
# each answer's status, headers and body against the file. The hooks (contract_hooks.js) make every
# documented answer happen. The server runs with a token, so that its refusal can be checked too, and
# with the origin of the preflight example allowed; the demo project gets a remote type for one decoder,
# so that an infrared key can be sent, and an empty scene.
#   contract.sh HOI_CLI PROJECT OPENAPI HOOKS DREDD
set -euo pipefail
cli=$1 project=$2 openapi=$3 hooks=$4 dredd=$5
[ "${HOI_SANDBOX:-}" = 1 ] || { echo "runs only inside scripts/sandbox" >&2; exit 2; }
[ -x "$dredd" ] || { echo "no Dredd at $dredd: run scripts/setup, which installs it (npm ci)" >&2; exit 1; }
work=$(mktemp -d)
server=
trap '[ -z "$server" ] || kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT

# hoi-cli reads app.ini from its own folder: a copy of it beside its data files, with a token.
token=contract-test-token-0123456789
bin=$(dirname "$cli")
mkdir "$work/bin"
cp "$cli" "$bin/config.xml" "$bin/hdcp.xml" "$bin/ZorvikControlTable.db" "$work/bin/"
printf 'api_token=%s\napi_allowed_origins=https://panel.example.net\n' "$token" > "$work/bin/app.ini"
# The demo project, with a remote type chosen for the decoder that the infrared example names, and a
# scene without devices, which a check or a CEC command for a whole scene refuses.
sed -e 's|hostname="ZRX200-0a1b2c000011"|& ir_dev="Velmora_TV_LX40"|' \
    -e 's|</scenes>|<item name="Empty" auto_apply="0" row_count="1" col_count="1"><devices/><video_walls/><dev_setup/></item>&|' \
    "$project" > "$work/project.hoi"
grep -q 'ir_dev="Velmora_TV_LX40"' "$work/project.hoi" && grep -q 'name="Empty"' "$work/project.hoi" ||
    { echo "the demo project has no decoder ZRX200-0a1b2c000011 or no scenes"; exit 1; }

mkfifo "$work/log"
"$work/bin/$(basename "$cli")" --project "$work/project.hoi" serve > "$work/log" &
server=$!
# The server is up once it says so.
while read -r line; do
    case $line in *"Control API listening"*) break ;; esac
done < "$work/log"
cat "$work/log" > /dev/null &

rc=0
HOI_CONTRACT_SERVER=http://127.0.0.1:8420 HOI_CONTRACT_TOKEN=$token \
    "$dredd" "$openapi" http://127.0.0.1:8420 --hookfiles "$hooks" --color false || rc=$?
kill -TERM "$server"
wait "$server" || { echo "serve did not end cleanly"; exit 1; }
server=
[ $rc -eq 0 ] || { echo "the server does not keep to docs/openapi.yaml"; exit 1; }
echo "every documented answer checked"
