#!/usr/bin/env bash
# The headless run command as the client of the MCP conformance suite's
# client scenarios (@modelcontextprotocol/conformance, which runs on node 22
# or later):
#   CORVANE_AGENT_RUN=<build>/tools/cli/agent-run/corvane-agent-run \
#     npx @modelcontextprotocol/conformance client \
#       --command tools/integrations/tests/mcp/conformance/conformance_client.sh --scenario tools_call
# The suite passes the server's URL as the last argument and the scenario in
# MCP_CONFORMANCE_SCENARIO; the scenario decides which tool the scripted
# model calls.
set -euo pipefail
url="${*: -1}"
run="${CORVANE_AGENT_RUN:?set CORVANE_AGENT_RUN to the corvane-agent-run program}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/work"
case "${MCP_CONFORMANCE_SCENARIO:-}" in
  tools_call) call='{"id":"c1","name":"Remote__add_numbers","args":{"a":5,"b":3}}' ;;
  sse-retry) call='{"id":"c1","name":"Remote__test_reconnection","args":{}}' ;;
  elicitation*) call='{"id":"c1","name":"Remote__test_client_elicitation_defaults","args":{}}' ;;
  *) call='' ;;
esac
if [[ -n "$call" ]]; then
  printf '[{"text":"","toolCalls":[%s]},{"text":"done","toolCalls":[]}]\n' "$call" >"$dir/script.json"
else
  printf '[{"text":"done","toolCalls":[]}]\n' >"$dir/script.json"
fi
"$run" --data "$dir/data" --work "$dir/work" --script "$dir/script.json" --prompt go --mcp-remote "Remote=$url"
