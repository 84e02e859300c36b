#!/usr/bin/env bash
# Fetches the public MCP reference server and client kit from the npm
# registry into <build>/mcp-reference, pinned, for the tests and the
# benchmark that speak to them. Best effort: whatever fails is told in one
# line and the caller goes on (those tests then skip).
#   scripts/fetch-mcp-reference.sh <build dir>
set -uo pipefail
build="${1:?usage: fetch-mcp-reference.sh <build dir>}"
target="$build/mcp-reference"
packages=(@modelcontextprotocol/server-everything@2026.8.31 @modelcontextprotocol/sdk@1.32.3)

say() { echo "fetch-mcp-reference: $*"; }

present() {
  local pkg name version
  for pkg in "${packages[@]}"; do
    name="${pkg%@*}"; version="${pkg##*@}"
    grep -q "\"version\": \"$version\"" "$target/node_modules/$name/package.json" 2>/dev/null || return 1
  done
}

if present; then
  say "reference packages present in $target"
  exit 0
fi

if ! command -v node >/dev/null 2>&1; then
  say "no node on this machine; the MCP reference tests will skip"
  exit 0
fi

if ! command -v npm >/dev/null 2>&1; then
  # Debian's nodejs comes without npm; a NodeSource nodejs bundles its own
  # and is left alone.
  node_version="$(dpkg-query -W -f='${Version}' nodejs 2>/dev/null)"
  if [[ "$(dpkg -S "$(readlink -f "$(command -v node)")" 2>/dev/null)" == nodejs:* && "$node_version" != *nodesource* ]]; then
    sudo=""; [[ "$(id -u)" != 0 ]] && sudo="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends npm >/dev/null 2>&1 ||
      say "could not install Debian's npm"
  fi
fi
if ! command -v npm >/dev/null 2>&1; then
  say "no npm on this machine; the MCP reference tests will skip"
  exit 0
fi

mkdir -p "$target" || { say "cannot create $target; the MCP reference tests will skip"; exit 0; }
# Bounded: an unreachable registry must not hold up the tests for long.
if log="$(timeout 600 npm install --prefix "$target" --no-audit --no-fund --loglevel=error \
            --fetch-timeout=60000 --fetch-retries=1 "${packages[@]}" 2>&1)" && present; then
  say "installed ${packages[*]} into $target"
else
  reason="$(grep -m1 -v 'complete log' <<<"$log" | tr -s ' ')"
  say "npm install failed (${reason:-no reason given}); the MCP reference tests will skip"
fi
exit 0
