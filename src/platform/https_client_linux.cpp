/*
 * Runs one libcurl transfer per call and hands the body, piece by piece, to a sink that is either
 * a string or an open file. The exchange and the download each set up a BodySink and pass it to
 * perform, which configures a fresh handle, runs it and turns the outcome into a reply. on_body
 * enforces the size limit and leaves its reason in the sink, where perform looks first when the
 * transfer fails. https_global_init has to run before either of them.
 */
#include "platform/https_client.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/errors.h"

namespace quillmere::platform {
namespace {

struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// Where the body goes: memory (fd < 0) or an open file. A write that fails or would pass the
// limit stops the transfer; `failure` then says why.
struct BodySink {
  std::string* memory = nullptr;
  int fd = -1;
  // Stays at or below `limit`, which on_body relies on when it subtracts.
  std::size_t written = 0;
  std::size_t limit = 0;
  std::string failure;
};

bool write_all(int fd, const char* data, std::size_t size, std::string& failure) {
  while (size > 0) {
    // write may take only part of the data, so the loop goes on with the rest.
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      failure = "cannot write the download: " + error_text(errno);
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// libcurl calls this for each piece of the body; returning a count other than the one handed in
// makes it stop the transfer with an error.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const std::size_t bytes = size * count;
  // Compares with the room left, so no sum can overflow: with a limit of 10 and 8 written, 3 more
  // bytes exceed the 2 left and are refused whole.
  if (bytes > sink->limit - sink->written) {
    sink->failure = "the reply is larger than " + std::to_string(sink->limit) + " bytes";
    return 0;
  }
  if (sink->fd >= 0) {
    if (!write_all(sink->fd, data, bytes, sink->failure)) return 0;
  } else {
    sink->memory->append(data, bytes);
  }
  sink->written += bytes;
  return bytes;
}

// Appends one "Name: value" line; false when out of memory (the list is unchanged).
bool append_header(HeaderList& list, const char* line) {
  curl_slist* grown = curl_slist_append(list.get(), line);
  if (!grown) return false;
  // The old pointer must be let go before reset, which would otherwise free the nodes that `grown`
  // still leads to.
  static_cast<void>(list.release());  // curl_slist_append extended the same list
  list.reset(grown);
  return true;
}

// Runs `request` with the body going to `sink`.
HttpsReply perform(const HttpsRequest& request, BodySink& sink) {
  HttpsReply reply;
  EasyHandle curl(curl_easy_init());
  if (!curl) {
    reply.transport_error = "cannot create an HTTPS client";
    return reply;
  }
  CURL* h = curl.get();
  char error_buffer[CURL_ERROR_SIZE] = {};
  sink.limit = request.max_body_bytes;
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  // Without this libcurl may use signals for time-outs, which does not work with several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  if (request.stall_limit.count() > 0) {
    // The two options work together: less than 1 byte a second for stall_limit seconds ends the
    // transfer.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stall_limit.count()));
  }
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.ca_bundle.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, request.ca_bundle.c_str());
  if (request.follow_redirects) {
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  }
  if (!request.user_agent.empty()) {
    curl_easy_setopt(h, CURLOPT_USERAGENT, request.user_agent.c_str());
  }
  HeaderList headers;
  bool headers_made = true;
  for (const std::string& line : request.headers) {
    headers_made = headers_made && append_header(headers, line.c_str());
  }
  // No "Expect: 100-continue" round trip before a POST body.
  if (request.method == "POST") headers_made = headers_made && append_header(headers, "Expect:");
  if (!headers_made) {
    reply.transport_error = "out of memory for the request headers";
    return reply;
  }
  if (request.method == "POST") {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // libcurl does not copy the body, so `request` must outlive the transfer; the explicit size
    // lets the body hold NUL bytes.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
  if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);

  CURLcode code = curl_easy_perform(h);
  if (code != CURLE_OK) {
    // The sink's reason comes first, since libcurl itself would only report a failed write.
    if (!sink.failure.empty()) {
      reply.transport_error = sink.failure;
    } else if (error_buffer[0] != '\0') {
      reply.transport_error = error_buffer;
    } else {
      reply.transport_error = curl_easy_strerror(code);
    }
    return reply;
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // An error status such as 404 still counts as a completed exchange; the caller judges the
  // status.
  reply.transport_ok = true;
  reply.status = status;
  return reply;
}

}  // namespace

void https_global_init() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
}

HttpsReply https_exchange(const HttpsRequest& request) {
  std::string body;
  BodySink sink;
  sink.memory = &body;
  HttpsReply reply = perform(request, sink);
  if (reply.transport_ok) reply.body = std::move(body);
  return reply;
}

HttpsDownload https_download(const HttpsRequest& request, const std::string& folder,
                             const std::string& prefix) {
  HttpsDownload download;
  // mkostemp replaces the six X's in place, so `name` afterwards holds the real path.
  std::string name = folder + "/" + prefix + "XXXXXX";
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    download.reply.transport_error =
        "cannot create the download file in " + folder + ": " + error_text(errno);
    return download;
  }
  BodySink sink;
  sink.fd = fd;
  download.reply = perform(request, sink);
  bool kept = download.reply.transport_ok && download.reply.status < 400;
  if (kept && ::fsync(fd) != 0) {
    download.reply.transport_ok = false;
    download.reply.transport_error = "cannot flush the download: " + error_text(errno);
    kept = false;
  }
  // close stands first so that it runs even when the file is being dropped; `kept` then keeps the
  // reason of an earlier failure from being overwritten.
  if (::close(fd) != 0 && kept) {
    download.reply.transport_ok = false;
    download.reply.transport_error = "cannot close the download: " + error_text(errno);
    kept = false;
  }
  if (kept) {
    download.path = name;
  } else {
    ::unlink(name.c_str());
  }
  return download;
}

}  // namespace quillmere::platform
