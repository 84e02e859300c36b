// The companion server library: cpp-httplib serving a listening socket the
// caller made, every request handed to the caller's one handler.

#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "companion/companion_server_table.h"

struct CorvaneCompanionAnswer {
  httplib::Response& response;
};

struct CorvaneCompanionServer {
  // httplib binds its own socket; this one adopts the caller's, so the
  // caller knows the port before the library is loaded.
  class Server : public httplib::Server {
   public:
    explicit Server(int listeningSocket) { svr_sock_ = listeningSocket; }
    ~Server() override { end(); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // What httplib's stop() does, also before its loop has started (its
    // stop() does nothing then): the loop sees no socket and ends, or does
    // not begin.
    void end() {
      const socket_t fd = svr_sock_.exchange(INVALID_SOCKET);
      if (fd == INVALID_SOCKET) return;
      ::shutdown(fd, SHUT_RDWR);
      ::close(fd);
    }
  };

  CorvaneCompanionServer(int listeningSocket, CorvaneCompanionHandler handler, void* context, size_t maxBody)
      : server(listeningSocket) {
    auto route = [handler, context](const httplib::Request& request, httplib::Response& response) {
      std::vector<CorvaneCompanionParam> params;
      params.reserve(request.params.size());
      for (const auto& [name, value] : request.params)
        params.push_back({name.data(), name.size(), value.data(), value.size()});
      const std::string host = request.get_header_value("Host");
      const std::string origin = request.get_header_value("Origin");
      const CorvaneCompanionRequest plain{request.method.c_str(), request.path.c_str(), host.c_str(), origin.c_str(),
                                          params.data(), params.size()};
      CorvaneCompanionAnswer answer{response};
      if (handler(context, &plain, &answer) == 0) response.status = 404;
    };
    // A body is judged by its headers before any of it is read: one of no
    // stated length (chunked) or over the limit is refused and the
    // connection closed.
    server.set_pre_routing_handler([maxBody](const httplib::Request& request, httplib::Response& response) {
      const bool chunked = request.has_header("Transfer-Encoding");
      const bool stated = request.has_header("Content-Length");
      if (!chunked && !stated) return httplib::Server::HandlerResponse::Unhandled;
      const std::string length = request.get_header_value("Content-Length");
      char* end = nullptr;
      errno = 0;
      const unsigned long long size = std::strtoull(length.c_str(), &end, 10);
      const bool readable = !chunked && !length.empty() && end != nullptr && *end == '\0' && errno == 0;
      if (readable && size <= maxBody) return httplib::Server::HandlerResponse::Unhandled;
      response.status = readable ? 413 : 411;
      response.set_header("Connection", "close");
      response.set_content("the request's body is refused\n", "text/plain; charset=utf-8");
      return httplib::Server::HandlerResponse::Handled;
    });
    server.set_payload_max_length(maxBody);
    server.set_keep_alive_max_count(1);
    server.Get(".*", route);
    server.Post(".*", route);
  }

  Server server;
};

namespace {

CorvaneCompanionServer* create(int listeningSocket, CorvaneCompanionHandler handler, void* context, size_t maxBody) {
  try {
    return new CorvaneCompanionServer(listeningSocket, handler, context, maxBody);
  } catch (...) {
    return nullptr;
  }
}

void serve(CorvaneCompanionServer* server) { server->server.listen_after_bind(); }
void stop(CorvaneCompanionServer* server) { server->server.end(); }
void destroy(CorvaneCompanionServer* server) { delete server; }

void setStatus(CorvaneCompanionAnswer* answer, int status) { answer->response.status = status; }
void setHeader(CorvaneCompanionAnswer* answer, const char* name, const char* value) {
  answer->response.set_header(name, value);
}
void setContent(CorvaneCompanionAnswer* answer, const char* data, size_t size, const char* contentType) {
  answer->response.set_content(data, size, contentType);
}

constexpr CorvaneCompanionServerTable kTable{CORVANE_COMPANION_SERVER_VERSION, create, serve, stop, destroy,
                                             setStatus, setHeader, setContent};

}  // namespace

extern "C" __attribute__((visibility("default"))) const CorvaneCompanionServerTable*
corvane_foundation_companion_server() {
  return &kTable;
}
