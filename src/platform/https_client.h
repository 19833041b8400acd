// HTTPS requests through libcurl: a reply kept in memory, or saved to a new file.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace quillmere::platform {

// Prepares the HTTPS client library for the whole process. Call it once from main, before any
// thread starts; every other call here assumes it was made.
void https_global_init();

// One request. Only https:// addresses are used; the server's certificate and name are always
// checked, against `ca_bundle` when it is set, else against the system's trusted authorities.
struct HttpsRequest {
  std::string method = "GET";        // "GET" or "POST"
  std::string url;                   // the whole address, https:// only
  std::vector<std::string> headers;  // "Name: value" lines added to the request
  std::string body;                  // sent with POST
  // The whole exchange (connection, request, reply) must end within this long, else it fails
  // as a transport failure.
  std::chrono::milliseconds timeout{std::chrono::seconds(12)};
  // Also fails when no byte arrives for this long; zero: only `timeout` applies.
  std::chrono::seconds stall_limit{0};
  // Follow redirects (to https:// addresses only, at most 5); off: a 3xx is the answer.
  bool follow_redirects = false;
  // The User-Agent header; empty: none.
  std::string user_agent;
  // A file of PEM certificates to trust in place of the system's; empty: the system's.
  std::string ca_bundle;
  // A reply body longer than this fails the exchange as a transport failure.
  std::size_t max_body_bytes = std::size_t{16} << 20;
};

// What came back. Either `transport_ok` with a status and the body, or a transport failure
// (name resolution, connection, certificate, time-out, a cut reply) with its text.
struct HttpsReply {
  bool transport_ok = false;
  std::string transport_error;  // the client's text when !transport_ok
  long status = 0;              // the HTTP status when transport_ok
  std::string body;             // the reply body (of an error status too); empty for downloads
};

// Performs `request` and keeps the reply body in memory. A new connection for each call; no
// retry. Safe to call from several threads at once. Never throws for a network failure.
HttpsReply https_exchange(const HttpsRequest& request);

// A reply saved into a new file.
struct HttpsDownload {
  HttpsReply reply;  // the body stays empty; a status of 400 or above counts as failed
  std::string path;  // the saved file when ok(), else empty (nothing is left behind)
  bool ok() const { return reply.transport_ok && reply.status < 400 && !path.empty(); }
};

// Performs `request` and writes the reply body into a new file of mode 0600 named
// `folder`/`prefix` + six random characters, created exclusively (never an existing entry),
// flushed to disk before this returns. On a transport failure, an error status (400 or above)
// or a failure to write, the file is removed and `path` is empty; for a write failure
// `reply.transport_error` says why.
HttpsDownload https_download(const HttpsRequest& request, const std::string& folder,
                             const std::string& prefix);

}  // namespace quillmere::platform
