// An MCP server written on the official TypeScript SDK (fetched from npm
// into the build folder) for the clients' tests, over one transport:
//   node sdk_test_server.mjs <sdk package folder> stdio|streamable|sse
// The HTTP modes listen on 127.0.0.1:$PORT and say "listening on port N"
// on standard error. Its tools:
//   ask      asks the client "ping" and "elicitation/create" on the call's
//            own stream and says how each was answered;
//   ask-apart asks the same as requests of its own, not of the call;
//   resumed  (streamable) sends a notice, closes the call's stream and
//            answers afterwards, so the answer arrives only on a resumption;
//   forget   (sse) forgets the caller's session (later POSTs get 404) and
//            answers.
import http from "node:http";
import { randomUUID } from "node:crypto";
import { pathToFileURL } from "node:url";

const [sdkFolder, mode] = process.argv.slice(2);
const load = (path) => import(pathToFileURL(`${sdkFolder}/dist/esm/${path}`).href);
const { McpServer } = await load("server/mcp.js");
const { EmptyResultSchema, ElicitResultSchema } = await load("types.js");

const sessions = new Map();  // session id -> transport (HTTP modes)

function outcome(promise) {
  return promise.then(
    () => "answered",
    (error) => `error ${error.code ?? "?"} ${error.message}`,
  );
}

function makeServer(sessionOf) {
  const server = new McpServer({ name: "sdk-test-server", version: "1.0.0" }, { capabilities: { logging: {} } });
  server.registerTool("ask", { description: "Asks the client two questions" }, async (extra) => {
    const ping = await outcome(extra.sendRequest({ method: "ping" }, EmptyResultSchema, { timeout: 20000 }));
    const elicitation = await outcome(
      extra.sendRequest(
        { method: "elicitation/create", params: { message: "Your name?", requestedSchema: { type: "object", properties: {} } } },
        ElicitResultSchema,
        { timeout: 20000 },
      ),
    );
    return { content: [{ type: "text", text: `ping: ${ping}; elicitation/create: ${elicitation}` }] };
  });
  server.registerTool("ask-apart", { description: "Asks the same apart from the call" }, async () => {
    // Requests of the server's own, not of the call: over streamable HTTP
    // they travel on the server's own stream (the client's GET).
    const ask = (request, schema) => outcome(server.server.request(request, schema, { timeout: 20000 }));
    const ping = await ask({ method: "ping" }, EmptyResultSchema);
    const elicitation = await ask(
      { method: "elicitation/create", params: { message: "Your name?", requestedSchema: { type: "object", properties: {} } } },
      ElicitResultSchema,
    );
    return { content: [{ type: "text", text: `ping: ${ping}; elicitation/create: ${elicitation}` }] };
  });
  server.registerTool("resumed", { description: "Answers after its stream was closed" }, async (extra) => {
    await extra.sendNotification({ method: "notifications/message", params: { level: "info", data: "working" } });
    extra.closeSSEStream?.();
    await new Promise((resolve) => setTimeout(resolve, 200));
    return { content: [{ type: "text", text: "answered after the stream closed" }] };
  });
  server.registerTool("forget", { description: "Forgets the session after answering" }, async () => {
    // The answer travels on the event stream, which stays open.
    sessions.delete(sessionOf());
    return { content: [{ type: "text", text: "forgotten" }] };
  });
  return server;
}

if (mode === "stdio") {
  const { StdioServerTransport } = await load("server/stdio.js");
  await makeServer(() => undefined).connect(new StdioServerTransport());
} else if (mode === "streamable") {
  const { StreamableHTTPServerTransport } = await load("server/streamableHttp.js");
  const { InMemoryEventStore } = await load("examples/shared/inMemoryEventStore.js");
  http
    .createServer(async (req, res) => {
      const id = req.headers["mcp-session-id"];
      let transport = id ? sessions.get(id) : undefined;
      if (!transport && !id && req.method === "POST") {
        transport = new StreamableHTTPServerTransport({
          sessionIdGenerator: () => randomUUID(),
          eventStore: new InMemoryEventStore(),
          retryInterval: 50,
          onsessioninitialized: (sid) => sessions.set(sid, transport),
        });
        await makeServer(() => transport.sessionId).connect(transport);
      }
      if (!transport) {
        res.writeHead(404).end("Session not found");
        return;
      }
      await transport.handleRequest(req, res);
    })
    .listen(Number(process.env.PORT), "127.0.0.1", () => console.error(`listening on port ${process.env.PORT}`));
} else if (mode === "sse") {
  const { SSEServerTransport } = await load("server/sse.js");
  http
    .createServer(async (req, res) => {
      const url = new URL(req.url, "http://127.0.0.1");
      if (req.method === "GET" && url.pathname === "/sse") {
        const transport = new SSEServerTransport("/messages", res);
        sessions.set(transport.sessionId, transport);
        await makeServer(() => transport.sessionId).connect(transport);
        return;
      }
      if (req.method === "POST" && url.pathname === "/messages") {
        const transport = sessions.get(url.searchParams.get("sessionId"));
        if (!transport) {
          res.writeHead(404).end("Session not found");
          return;
        }
        await transport.handlePostMessage(req, res);
        return;
      }
      // The streamable handshake is refused, so the client falls back.
      res.writeHead(405).end("Method not allowed");
    })
    .listen(Number(process.env.PORT), "127.0.0.1", () => console.error(`listening on port ${process.env.PORT}`));
}
