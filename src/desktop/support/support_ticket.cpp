/*
 * Builds a support ticket as JSON, posts it to the endpoint and turns the outcome into a reply for
 * the page. submit_support_ticket gathers the diagnostics if they are wanted, and
 * send_support_ticket makes the exchange and sorts the result: no endpoint, transport failure,
 * error status, unreadable body, answer. The page receives one of three fixed errors, while the
 * details go to the log.
 */
#include "desktop/support/support_ticket.h"

#include <cstdio>
#include <exception>

#include "json/reader.h"
#include "json/value_writer.h"
#include "network_settings/network_settings.h"
#include "platform/https_client.h"
#include "platform/os_info.h"
#include "version/version.h"

namespace quillmere {
namespace {

// The "error" member of an error reply's body, when the body is an object holding a string
// there.
std::optional<std::string> refusal_reason(const std::string& body) {
  json::ParsedValue parsed = json::parse_value(body);
  // A body that is not JSON, such as an HTML error page, just gives no reason; the status alone
  // has already decided that the ticket failed.
  if (!parsed.ok() || !parsed.value->is_object()) return std::nullopt;
  auto member = parsed.value->find("error");
  if (member == parsed.value->end() || !member->is_string()) return std::nullopt;
  return member->get<std::string>();
}

}  // namespace

SupportEndpoint built_in_support_endpoint() {
  SupportEndpoint endpoint;
  endpoint.base_url = kSupportBaseUrl;
  endpoint.ca_bundle = kCaBundle;
  return endpoint;
}

nlohmann::json support_ticket_body(const std::string& kind, const std::string& message,
                                   const std::optional<std::string>& email,
                                   const std::optional<SupportDiagnostics>& diagnostics,
                                   const std::string& version, const std::string& os) {
  nlohmann::json body = nlohmann::json::object();
  body["appVersion"] = version;
  // Missing diagnostics become null and a missing email becomes "", so all six keys are present in
  // every ticket.
  body["diagnostics"] = diagnostics ? support_diagnostics_to_value(*diagnostics) : nullptr;
  body["email"] = email.value_or("");
  body["kind"] = kind;
  body["message"] = message;
  body["os"] = os;
  return body;
}

// Quotes, backslashes and control characters are escaped, so a reason sent by the service cannot
// break the log line. A reason of a"b followed by a line feed is logged as Some("a\"b\n").
std::string describe_reason(const std::optional<std::string>& reason) {
  if (!reason) return "None";
  std::string out = "Some(\"";
  for (char c : *reason) {
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (b < 0x20 || b == 0x7F) {
          char escaped[12];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(b));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\")";
}

ValueOrError<nlohmann::json> send_support_ticket(
    const std::string& kind, const std::string& message, const std::optional<std::string>& email,
    const std::optional<SupportDiagnostics>& diagnostics, const std::string& version,
    const std::string& os, const SupportEndpoint& endpoint, const SupportLog& log) {
  using Answer = ValueOrError<nlohmann::json>;
  // Checked before a request is built, as there is no address to send to. The page sees the same
  // error as for a failed connection; only the log tells them apart.
  if (endpoint.base_url.empty()) {
    log("[support] network error sending ticket: no support service is configured in this "
        "build");
    return Answer::failure(kSupportNetworkError);
  }
  platform::HttpsRequest request;
  request.method = "POST";
  request.url = endpoint.base_url + "/v1/support";
  request.headers = {"Content-Type: application/json"};
  request.body =
      json::value_to_json(support_ticket_body(kind, message, email, diagnostics, version, os));
  request.timeout = endpoint.timeout;
  request.ca_bundle = endpoint.ca_bundle;
  request.user_agent = std::string("quillmere/") + kVersion;
  platform::HttpsReply reply = platform::https_exchange(request);

  // Comes before the status test, because a status means something only when a reply arrived.
  if (!reply.transport_ok) {
    log("[support] network error sending ticket: " + reply.transport_error);
    return Answer::failure(kSupportNetworkError);
  }
  if (reply.status >= 400) {
    std::optional<std::string> reason = refusal_reason(reply.body);
    log("[support] HTTP " + std::to_string(reply.status) + ": " + describe_reason(reason));
    // An absent reason compares unequal to the text, so it falls to kSupportFailed. A 429 with
    // {"error":"rate_limited"} gives kSupportRateLimited; a 429 without that member gives
    // kSupportFailed.
    return Answer::failure(reason == "rate_limited" ? kSupportRateLimited : kSupportFailed);
  }
  json::ParsedValue parsed = json::parse_value(reply.body);
  // A status below 400 is not enough for success: an empty body, for instance, is not JSON and
  // fails here.
  if (!parsed.ok()) {
    log("[support] invalid response JSON: " + parsed.error.text());
    return Answer::failure(kSupportFailed);
  }
  return std::move(*parsed.value);
}

IpcReply submit_support_ticket(AppState& state, const SupportTicketArgs& args,
                               const SupportEndpoint& endpoint, const SupportLog& log) {
  try {
    std::optional<SupportDiagnostics> diagnostics;
    // When the user did not ask for diagnostics the state is not read at all, and the ticket
    // carries null.
    if (args.include_diagnostics) diagnostics = build_support_diagnostics(state, kVersion);
    ValueOrError<nlohmann::json> answer =
        send_support_ticket(args.kind, args.message, args.email, diagnostics, kVersion,
                            platform::os_name(), endpoint, log);
    if (!answer.ok()) return IpcReply::error(answer.error());
    return IpcReply::value(json::value_to_json(answer.value()));
  } catch (const std::exception& e) {
    log(std::string("[support] join error: ") + e.what());
  } catch (...) {
    log("[support] join error: unknown failure");
  }
  // Reached only after a caught exception, since both ordinary outcomes return inside the try
  // block.
  return IpcReply::error(kSupportFailed);
}

}  // namespace quillmere
