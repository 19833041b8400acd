/*
 * Runs a local HTTPS server as a separate Python process and talks to it through files in one
 * folder. The constructor makes a self-signed certificate, seeds the routes and log files, starts
 * the script and reads the port it prints. Tests then replace the routes file and read the request
 * log back. The base URL is set last, so an empty one marks a failed start.
 */
#include "https_test_server.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/child_process.h"
#include "platform/https_client.h"
#include "support/fake_home.h"

namespace quillmere::test_support {
namespace {

// Debian's own Python, whatever else PATH offers.
constexpr const char* kPython = "/usr/bin/python3";

}  // namespace

HttpsTestServer::HttpsTestServer(const std::string& folder)
    : folder_(folder),
      cert_(folder + "/server-cert.pem"),
      key_(folder + "/server-key.pem"),
      routes_(folder + "/routes.json"),
      log_(folder + "/requests.jsonl") {
  platform::ChildOptions options;
  options.capture_stderr = true;
  options.timeout = std::chrono::seconds(60);
  platform::ChildResult made = platform::run_child(
      {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
       "-nodes", "-keyout", key_, "-out", cert_, "-days", "2", "-subj", "/CN=localhost", "-addext",
       "subjectAltName=IP:127.0.0.1,DNS:localhost"},
      options);
  if (!made.ok()) {
    ADD_FAILURE() << "openssl could not make the test certificate: " << made.error << made.err;
    return;
  }
  write_text(routes_, "{}");
  write_text(log_, "");
  platform::ChildResult started = platform::run_child(
      {kPython, std::string(QUILLMERE_SOURCE_ROOT) + "/tests/support/https_test_server.py", cert_,
       key_, routes_, log_},
      options);
  // Output such as "40123\n" becomes "40123"; a script that succeeds but prints no port counts as
  // a failed start.
  std::string port = started.out;
  while (!port.empty() && (port.back() == '\n' || port.back() == '\r')) port.pop_back();
  if (!started.ok() || port.empty()) {
    ADD_FAILURE() << "the test HTTPS server did not start: " << started.error << started.err;
    return;
  }
  base_url_ = "https://127.0.0.1:" + port;
}

HttpsTestServer::~HttpsTestServer() {
  if (base_url_.empty()) return;
  platform::HttpsRequest quit;
  quit.url = base_url_ + "/__quit";
  // The certificate is self-signed, so it serves as its own CA.
  quit.ca_bundle = cert_;
  quit.timeout = std::chrono::seconds(5);
  platform::https_exchange(quit);
}

void HttpsTestServer::set_routes(const std::map<std::string, HttpsRoute>& routes) const {
  nlohmann::json all = nlohmann::json::object();
  for (const auto& [path, route] : routes) {
    nlohmann::json entry = {{"status", route.status},
                            {"body", route.body},
                            {"headers", route.headers},
                            {"mode", route.mode}};
    // The key is left out, not written as null, when no file is set.
    if (route.body_file) entry["body_file"] = *route.body_file;
    all[path] = entry;
  }
  // Whole-file replacement, so the server never reads half a routes file.
  write_text(routes_ + ".new", all.dump());
  std::rename((routes_ + ".new").c_str(), routes_.c_str());
}

std::vector<nlohmann::json> HttpsTestServer::requests() const {
  std::vector<nlohmann::json> out;
  std::ifstream in(log_);
  std::string line;
  while (std::getline(in, line)) {
    // Each non-empty line must be one whole JSON value, or parse throws; a log that cannot be
    // opened gives an empty list.
    if (!line.empty()) out.push_back(nlohmann::json::parse(line));
  }
  return out;
}

void HttpsTestServer::clear_requests() const {
  write_text(log_, "");
}

}  // namespace quillmere::test_support
