// The companion server library: cpp-httplib serving a listening socket the
// caller made, every request handed to the caller's one handler.

#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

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

  CorvaneCompanionServer(int listeningSocket, CorvaneCompanionHandler handler, void* context)
      : server(listeningSocket) {
    auto route = [handler, context](const httplib::Request& request, httplib::Response& response) {
      std::vector<CorvaneCompanionParam> params;
      params.reserve(request.params.size());
      for (const auto& [name, value] : request.params)
        params.push_back({name.data(), name.size(), value.data(), value.size()});
      const CorvaneCompanionRequest plain{request.method.c_str(), request.path.c_str(), params.data(),
                                          params.size()};
      CorvaneCompanionAnswer answer{response};
      if (handler(context, &plain, &answer) == 0) response.status = 404;
    };
    server.Get(".*", route);
    server.Post(".*", route);
  }

  Server server;
};

namespace {

CorvaneCompanionServer* create(int listeningSocket, CorvaneCompanionHandler handler, void* context) {
  try {
    return new CorvaneCompanionServer(listeningSocket, handler, context);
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
