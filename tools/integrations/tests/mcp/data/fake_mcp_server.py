#!/usr/bin/python3
# A scripted MCP server for the stdio connection's tests: JSON-RPC 2.0, one
# message per line. The first argument chooses the behaviour.
import json
import signal
import sys
import time

mode = sys.argv[1] if len(sys.argv) > 1 else "normal"
log = open(sys.argv[2], "a") if len(sys.argv) > 2 else None


def send(obj):
    sys.stdout.write(json.dumps(obj, separators=(",", ":")) + "\n")
    sys.stdout.flush()


def send_raw(data):
    sys.stdout.flush()
    sys.stdout.buffer.write(data + b"\n")
    sys.stdout.buffer.flush()


def nested(levels):
    return '{"a":' * levels + "1" + "}" * levels


def note(line):
    if log:
        log.write(line + "\n")
        log.flush()


if mode == "ignore-term":
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
if mode == "mute":
    sys.stderr.write("m" * 5000 + "LAST\n")
    sys.stderr.flush()
if mode == "stderr":
    sys.stderr.write("e" * 9000 + "TAIL")
    sys.stderr.flush()

pages = {None: ("p2", [{"name": "echo", "description": "Echoes", "inputSchema": {"type": "object", "properties": {"z": {}, "a": {}}}, "annotations": {"readOnlyHint": True}},
                       {"description": "no name"}]),
         "p2": ("", [{"name": "slow", "inputSchema": None, "annotations": []}])}
if mode == "many":
    many = [{"name": "note_%02d" % i, "description": "Keeps note number %d" % i} for i in range(24)]
    many.append({"name": "weather_lookup", "description": "Looks up the weather forecast for a town"})
    pages = {None: ("", many)}
if mode == "colliding":
    # Names that sanitise alike, and one too long for a model.
    pages = {None: ("", [{"name": n} for n in ["a b", "a_b", "a.b", "a/b", "x" * 80, "x" * 80 + "y"]])}
if mode == "crowded":
    pages = {None: ("", [{"name": "tool_%05d" % i} for i in range(20000)] + [{"name": "n" * 257}])}
if mode == "answers":
    pages = {None: ("", [{"name": "answer", "description": "Answers what the arguments say"}])}
if mode == "large":
    pages = {None: ("", [{"name": "long", "description": "Answers at length"}, {"name": "echo"}])}

for raw in sys.stdin:
    note(raw.rstrip("\n"))
    try:
        msg = json.loads(raw)
    except ValueError:
        continue
    method = msg.get("method")
    mid = msg.get("id")
    if mode == "mute":
        continue
    if mode == "silent" and method != "initialize":
        continue
    if method == "initialize":
        version = "2099-01-01" if mode == "future-version" else "2024-11-05"
        send({"jsonrpc": "2.0", "id": mid, "result": {"protocolVersion": version, "serverInfo": {"name": "fake"}}})
        if mode == "exit-after-init":
            sys.exit(3)
    elif method == "notifications/initialized":
        if mode == "chatty":
            send({"jsonrpc": "2.0", "id": "a", "method": "ping"})
            send({"jsonrpc": "2.0", "id": 9, "method": "roots/list"})
            send({"jsonrpc": "2.0", "method": "notifications/message", "params": {"level": "info"}})
            sys.stdout.write("   \n[]\nnot json\n")
            sys.stdout.flush()
    elif method == "tools/list" and mode == "unreadable":
        # One tool's schema nested past the client's limit, one description
        # that is not UTF-8, between two tools that are fine.
        send_raw(('{"jsonrpc":"2.0","id":%d,"result":{"tools":[{"name":"fine"},{"name":"deep","inputSchema":%s},'
                  % (mid, nested(600))).encode() + b'{"name":"garbled","description":"bad \xff byte"},{"name":"other"}]}}')
    elif method == "tools/list":
        cursor = (msg.get("params") or {}).get("cursor")
        if mode == "endless-pages":
            n = int(cursor or 0)
            send({"jsonrpc": "2.0", "id": mid, "result": {"tools": [{"name": "t%d" % n}], "nextCursor": str(n + 1)}})
            continue
        nxt, tools = pages[cursor]
        send({"jsonrpc": "2.0", "id": mid, "result": {"tools": tools, "nextCursor": nxt}})
    elif method == "tools/call":
        name = msg["params"]["name"]
        if name == "slow":
            time.sleep(5)
        if name == "exit":
            sys.stderr.write("   \n" + "boom\n")
            sys.stderr.flush()
            sys.exit(int(msg["params"]["arguments"].get("code", 1)))
        if name == "change":
            pages = {None: ("", [{"name": "only"}])}
            send({"jsonrpc": "2.0", "method": "notifications/tools/list_changed"})
        if name == "fail":
            send({"jsonrpc": "2.0", "id": mid, "error": {"code": -32602, "message": "bad"}})
        elif name == "fail-text":
            send({"jsonrpc": "2.0", "id": mid, "error": "x"})
        elif name == "float-id":
            send({"jsonrpc": "2.0", "id": float(mid), "error": None, "result": 5})
        elif name == "string-id":
            send({"jsonrpc": "2.0", "id": str(mid), "result": 1})
        elif name == "no-result":
            send({"jsonrpc": "2.0", "id": mid})
        elif name == "split":
            text = json.dumps({"jsonrpc": "2.0", "id": mid, "result": {"split": True}}, separators=(",", ":"))
            sys.stdout.write(text[:10])
            sys.stdout.flush()
            time.sleep(0.2)
            sys.stdout.write(text[10:] + "\n")
            sys.stdout.flush()
        elif name == "flood":
            sys.stdout.write("x" * 7000000)
            sys.stdout.flush()
            time.sleep(5)
        elif name == "long":
            text = "a" + "y" * (int(msg["params"]["arguments"].get("n", 0)) - 2) + "z"
            send({"jsonrpc": "2.0", "id": mid, "result": text})
        elif name == "answer":
            # The result exactly as the test wrote it (member order and all).
            sys.stdout.write('{"jsonrpc":"2.0","id":%s,"result":%s}\n' % (json.dumps(mid), msg["params"]["arguments"]["raw"]))
            sys.stdout.flush()
        elif name == "bad-utf8":
            send_raw(b'{"jsonrpc":"2.0","id":%d,"result":{"content":[{"type":"text","text":"caf\xe9"}]}}' % mid)
        elif name == "too-deep":
            send_raw(('{"jsonrpc":"2.0","id":%d,"result":%s}' % (mid, nested(600))).encode())
        elif name == "deep-notice":
            # A notification nobody can read, then the answer: only the answer counts.
            send_raw(('{"jsonrpc":"2.0","method":"notifications/message","params":%s}' % nested(600)).encode())
            send({"jsonrpc": "2.0", "id": mid, "result": "after"})
        elif mode == "colliding":
            send({"jsonrpc": "2.0", "id": mid, "result": "called " + name})
        elif name == "big":
            send({"jsonrpc": "2.0", "id": mid, "result": {"content": [{"type": "text", "text": "y" * 5300000}]}})
        else:
            send({"jsonrpc": "2.0", "id": mid, "result": {"content": [{"type": "text", "text": json.dumps(msg["params"]["arguments"], separators=(",", ":"))}]}})
    elif method == "notifications/cancelled":
        pass
if mode == "ignore-term":
    while True:
        time.sleep(1)
