#pragma once

// The table the companion server library (libcorvane_foundation_companion.so,
// cpp-httplib) hands out through its one C entry point. The library only
// speaks HTTP: every request goes to one handler of the caller's, as plain
// strings, and the handler answers through the table. What the pages say
// and do stays in LocalCompanionServer, which loads the library on first
// use (httplib links OpenSSL and Brotli, which would cost every start).

#include <cstddef>

extern "C" {

// Bumped whenever the table's layout or a function's meaning changes; a
// library with another version is refused.
#define CORVANE_COMPANION_SERVER_VERSION 2
#define CORVANE_COMPANION_SERVER_ENTRY "corvane_foundation_companion_server"

struct CorvaneCompanionServer;
// The answer being made to one request; valid during the handler's call.
struct CorvaneCompanionAnswer;

// A request's parameter: from the query, or from a form-encoded body.
struct CorvaneCompanionParam {
  const char* name;
  size_t nameSize;
  const char* value;
  size_t valueSize;
};

struct CorvaneCompanionRequest {
  const char* method;  // "GET", "HEAD", "POST"
  const char* path;    // without the query
  // The request's "Host" and "Origin" headers; "" when absent.
  const char* host;
  const char* origin;
  // In the order a lookup by name finds them: the first of a name is the one.
  const CorvaneCompanionParam* params;
  size_t paramCount;
};

// Answers `request` through the table's answer functions; returns 0 when the
// path is not one the caller serves (answered 404).
typedef int (*CorvaneCompanionHandler)(void* context, const CorvaneCompanionRequest* request,
                                       CorvaneCompanionAnswer* answer);

struct CorvaneCompanionServerTable {
  int version;
  // A server answering GET, HEAD and POST requests on `listeningSocket`
  // (bound and listening; the server shuts it down and closes it when
  // stopped) with `handler`, called on the server's own threads, one
  // request per connection. A body longer than `maxBody`, or of no stated
  // length, is refused (413, 411) from its headers, before any of it is
  // read. Null when it cannot be made.
  CorvaneCompanionServer* (*create)(int listeningSocket, CorvaneCompanionHandler handler, void* context,
                                    size_t maxBody);
  // Answers requests until stop(); returns at once if stop() came first.
  void (*serve)(CorvaneCompanionServer* server);
  // From any thread, before or while serve() runs.
  void (*stop)(CorvaneCompanionServer* server);
  // After serve() has returned, or when it was never called.
  void (*destroy)(CorvaneCompanionServer* server);
  void (*setStatus)(CorvaneCompanionAnswer* answer, int status);
  void (*setHeader)(CorvaneCompanionAnswer* answer, const char* name, const char* value);
  void (*setContent)(CorvaneCompanionAnswer* answer, const char* data, size_t size, const char* contentType);
};

typedef const CorvaneCompanionServerTable* (*CorvaneCompanionServerEntry)();

}  // extern "C"
