// Sends a bug report or a suggestion to the support service over HTTPS and reads its answer.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "desktop/core/app_state.h"
#include "desktop/ipc/command_hooks.h"
#include "desktop/ipc/ipc_dispatcher.h"
#include "desktop/support/support_diagnostics.h"
#include "model/value_or_error.h"

namespace quillmere {

// The answers of a ticket that did not get through.
inline constexpr const char* kSupportNetworkError = "ERR_SUPPORT_NETWORK";
inline constexpr const char* kSupportRateLimited = "ERR_RATE_LIMITED";
inline constexpr const char* kSupportFailed = "ERR_SUPPORT_FAILED";

// The whole exchange of one ticket must end within this long.
inline constexpr std::chrono::milliseconds kSupportTimeout{std::chrono::seconds(12)};

// Where tickets go.
struct SupportEndpoint {
  std::string base_url;   // an https:// origin; the ticket goes to base_url + "/v1/support".
                          // Empty: not configured, every ticket answers kSupportNetworkError.
  std::string ca_bundle;  // PEM authorities trusted in place of the system's; empty: the system's
  std::chrono::milliseconds timeout = kSupportTimeout;  // for the whole exchange
};

// The endpoint this build was configured with (empty when it was built without one).
SupportEndpoint built_in_support_endpoint();

// Receives one diagnostic line without its line feed ("[support] HTTP 500: None").
using SupportLog = std::function<void(const std::string&)>;

// The POST body as a free value (keys in ascending byte order): appVersion = `version`,
// diagnostics = the value of `diagnostics` or null, email = `email` or "" when none, kind,
// message, os = `os`.
nlohmann::json support_ticket_body(const std::string& kind, const std::string& message,
                                   const std::optional<std::string>& email,
                                   const std::optional<SupportDiagnostics>& diagnostics,
                                   const std::string& version, const std::string& os);

// How an error reason appears in the log: None, or Some("text") with double quotes,
// backslashes and control characters escaped.
std::string describe_reason(const std::optional<std::string>& reason);

// Blocking: one POST of the compact body with "Content-Type: application/json" to
// `endpoint`, no retry, a new client each time. Answers the parsed reply of any status below
// 400, unchanged (an object, an array, a number...). Failures log one line through `log` and
// answer:
//   no HTTP reply (also the time-out, a bad certificate, no endpoint configured):
//     "[support] network error sending ticket: {text}", kSupportNetworkError;
//   status 400 or above: "[support] HTTP {status}: {describe_reason}" where the reason is the
//     body's member "error" when the body is a JSON object holding a string there (an empty or
//     non-JSON body has none); kSupportRateLimited when the reason is exactly "rate_limited",
//     else kSupportFailed;
//   a lower status whose body is not JSON (an empty body too):
//     "[support] invalid response JSON: {reader's text}", kSupportFailed.
ValueOrError<nlohmann::json> send_support_ticket(
    const std::string& kind, const std::string& message, const std::optional<std::string>& email,
    const std::optional<SupportDiagnostics>& diagnostics, const std::string& version,
    const std::string& os, const SupportEndpoint& endpoint, const SupportLog& log);

// The body of the page's submit_support_ticket; blocking, so the caller runs it off the UI
// thread. Builds the diagnostics afresh when asked (build_support_diagnostics with kVersion),
// sends the ticket with kVersion and platform::os_name() and answers the service's reply as
// compact JSON, or the error code. An unexpected failure of the exchange itself logs
// "[support] join error: {what}" and answers kSupportFailed. Never throws.
IpcReply submit_support_ticket(AppState& state, const SupportTicketArgs& args,
                               const SupportEndpoint& endpoint, const SupportLog& log);

}  // namespace quillmere
