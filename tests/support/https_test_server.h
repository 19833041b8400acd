// A loopback HTTPS server (Python's http.server behind ssl, with a certificate made by openssl
// for this run) whose answers a test sets per path and whose requests it reads back.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace quillmere::test_support {

// How the server answers one path.
struct HttpsRoute {
  int status = 200;
  std::string body;
  std::optional<std::string> body_file;  // sent in place of `body`
  std::map<std::string, std::string> headers;
  // "normal"; "stall": never answers; "truncate": announces the whole length, sends half and
  // cuts the connection; "no_length": sends half the body without a length, then closes.
  std::string mode = "normal";

  // `status` with `body`.
  static HttpsRoute reply(int status, std::string body) {
    HttpsRoute route;
    route.status = status;
    route.body = std::move(body);
    return route;
  }
  // 200 with the content of the file at `path`, sent in `mode`.
  static HttpsRoute file(std::string path, std::string mode = "normal") {
    HttpsRoute route;
    route.body_file = std::move(path);
    route.mode = std::move(mode);
    return route;
  }
  // Never answers.
  static HttpsRoute stall() {
    HttpsRoute route;
    route.mode = "stall";
    return route;
  }
};

// Starts in the constructor, in `folder` (which must exist and which it fills with its
// certificate, key, routes and request log); stops in the destructor, and by itself once the
// test process has ended. A failure to start is a test failure (ADD_FAILURE) and leaves
// base_url() empty. Paths without a route answer 404 with an empty body.
class HttpsTestServer {
 public:
  explicit HttpsTestServer(const std::string& folder);
  ~HttpsTestServer();
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  // "https://127.0.0.1:PORT"; the certificate names 127.0.0.1 and localhost.
  const std::string& base_url() const { return base_url_; }
  // The server's self-signed certificate, to trust as the only authority.
  const std::string& ca_bundle() const { return cert_; }

  // Replaces every route at once; the next request sees them.
  void set_routes(const std::map<std::string, HttpsRoute>& routes) const;

  // Every request received so far, oldest first: {"method", "path", "headers" (names in lower
  // case), "body"}. Each is logged before it is answered.
  std::vector<nlohmann::json> requests() const;
  // Forgets the requests received so far.
  void clear_requests() const;

 private:
  std::string folder_;
  std::string cert_;
  std::string key_;
  std::string routes_;
  std::string log_;
  std::string base_url_;
};

}  // namespace quillmere::test_support
