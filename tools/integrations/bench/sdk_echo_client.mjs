// The peer of the stdio round-trip benchmark: the reference client kit's
// Client over its StdioClientTransport, started against the same server
// command. For each line "N" on standard input it calls the echo tool N
// times and answers with the nanoseconds those calls took (the client's own
// clock, so this pipe is not counted).
//   node sdk_echo_client.mjs <mcp-reference dir> <node> <server index.js>
import { createInterface } from "node:readline";

const [referenceDir, node, server] = process.argv.slice(2);
const kit = `${referenceDir}/node_modules/@modelcontextprotocol/sdk/dist/esm`;
const { Client } = await import(`${kit}/client/index.js`);
const { StdioClientTransport } = await import(`${kit}/client/stdio.js`);

const client = new Client({ name: "bench-peer", version: "1.0.0" });
await client.connect(new StdioClientTransport({ command: node, args: [server, "stdio"], stderr: "ignore" }));
await client.listTools();
process.stdout.write("ready\n");

for await (const line of createInterface({ input: process.stdin })) {
  const count = Number.parseInt(line, 10);
  if (!(count > 0)) break;
  const start = process.hrtime.bigint();
  for (let i = 0; i < count; ++i) await client.callTool({ name: "echo", arguments: { message: "ping" } });
  process.stdout.write(`${process.hrtime.bigint() - start}\n`);
}
await client.close();
