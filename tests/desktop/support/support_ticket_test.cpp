// Support tickets against a loopback HTTPS service: the request, every kind of reply, the
// time-out, the certificate check and the log lines.
#include "desktop/support/support_ticket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/value_writer.h"
#include "support/fake_home.h"
#include "support/https_test_server.h"
#include "version/version.h"

namespace quillmere {
namespace {

using test_support::FakeHome;
using test_support::HttpsRoute;
using test_support::HttpsTestServer;

// The fixture runs an HTTPS server on the loopback address and points a SupportEndpoint at its URL
// and certificate bundle. A test sets the route's answer, changes the state or the endpoint if it
// needs to, and then calls submit, which hands all of it to submit_support_ticket and gathers the
// log lines in log_. The checks look at three places: the IpcReply, the log, and the requests the
// server recorded. The last two tests need no server and call the helpers for the reason text and
// the body directly.
class SupportTicketTest : public ::testing::Test {
 protected:
  SupportTicketTest() : server_(home_.root()) {
    endpoint_.base_url = server_.base_url();
    endpoint_.ca_bundle = server_.ca_bundle();
  }

  void answer(const HttpsRoute& route) { server_.set_routes({{"/v1/support", route}}); }

  // The endpoint and the state are read at the time of the call, so a test must change endpoint_
  // or state_ before it submits. Log lines add up over several calls until log_ is cleared.
  IpcReply submit(const SupportTicketArgs& args) {
    return submit_support_ticket(state_, args, endpoint_,
                                 [this](const std::string& line) { log_.push_back(line); });
  }

  // home_ must stay declared before server_, because members are initialised in this order and the
  // server is constructed with the home's root folder.
  FakeHome home_;
  HttpsTestServer server_;
  SupportEndpoint endpoint_;
  AppState state_{AppSettings()};
  std::vector<std::string> log_;
};

// The last field is the choice to attach diagnostics; false here means the body carries null for
// them.
SupportTicketArgs bug_report() {
  return {"bug", "It crashed twice", "ana@example.org", false};
}

// One server answer with the outcome it must lead to. The log text is compared as a beginning,
// which leaves the JSON parser's own wording after "invalid response JSON: " open.
struct ReplyCase {
  const char* name;
  HttpsRoute route;
  bool ok;
  std::string answer;  // the reply text or the error code
  std::string log;     // the one log line, or "" for none
};

TEST_F(SupportTicketTest, AnswersEveryKindOfReply) {
  // A 2xx answer succeeds with any JSON value, written back with sorted keys, and fails when the
  // body does not parse. For other statuses the error text decides, not the number: exactly
  // "rate_limited" gives the rate-limit code even with status 500, while a 429 without it is a
  // plain failure. A reason that is missing, not a text or not inside an object is logged as None.
  const ReplyCase cases[] = {
      {"object", HttpsRoute::reply(200, R"({"ticketId":"T-1","ok":true})"), true,
       R"({"ok":true,"ticketId":"T-1"})", ""},
      {"201 created", HttpsRoute::reply(201, R"({"ticketId":"T-2"})"), true,
       R"({"ticketId":"T-2"})", ""},
      {"array", HttpsRoute::reply(200, "[1,\"a\"]"), true, "[1,\"a\"]", ""},
      {"number", HttpsRoute::reply(200, "17"), true, "17", ""},
      {"empty body", HttpsRoute::reply(200, ""), false, kSupportFailed,
       "[support] invalid response JSON: "},
      {"not JSON", HttpsRoute::reply(200, "<html>ok</html>"), false, kSupportFailed,
       "[support] invalid response JSON: "},
      {"429 rate_limited", HttpsRoute::reply(429, R"({"error":"rate_limited"})"), false,
       kSupportRateLimited, R"([support] HTTP 429: Some("rate_limited"))"},
      {"500 rate_limited", HttpsRoute::reply(500, R"({"error":"rate_limited"})"), false,
       kSupportRateLimited, R"([support] HTTP 500: Some("rate_limited"))"},
      {"429 not JSON", HttpsRoute::reply(429, "slow down"), false, kSupportFailed,
       "[support] HTTP 429: None"},
      {"429 other case", HttpsRoute::reply(429, R"({"error":"Rate_Limited"})"), false,
       kSupportFailed, R"([support] HTTP 429: Some("Rate_Limited"))"},
      {"400 reason with quotes", HttpsRoute::reply(400, R"({"error":"bad \"kind\"\n"})"), false,
       kSupportFailed, R"([support] HTTP 400: Some("bad \"kind\"\n"))"},
      {"503 reason not a text", HttpsRoute::reply(503, R"({"error":5})"), false, kSupportFailed,
       "[support] HTTP 503: None"},
      {"404 empty", HttpsRoute::reply(404, ""), false, kSupportFailed, "[support] HTTP 404: None"},
      {"500 array", HttpsRoute::reply(500, R"(["rate_limited"])"), false, kSupportFailed,
       "[support] HTTP 500: None"},
  };
  for (const ReplyCase& c : cases) {
    answer(c.route);
    // The fixture lives through the whole table, so without this the size check below would also
    // count the lines of earlier cases.
    log_.clear();
    IpcReply reply = submit(bug_report());
    EXPECT_EQ(reply.ok, c.ok) << c.name;
    EXPECT_EQ(reply.text, c.answer) << c.name;
    if (c.log.empty()) {
      EXPECT_TRUE(log_.empty()) << c.name << ": " << (log_.empty() ? "" : log_[0]);
    } else {
      ASSERT_EQ(log_.size(), 1u) << c.name;
      EXPECT_EQ(log_[0].substr(0, c.log.size()), c.log) << c.name << ": " << log_[0];
    }
  }
}

TEST_F(SupportTicketTest, PostsTheBodyWithoutDiagnostics) {
  answer(HttpsRoute::reply(200, R"({"ticketId":"T-9"})"));
  // The state holds an error on purpose: the null diagnostics in the body below show that the
  // false flag keeps it out of the request.
  state_.last_error.set(std::string("kept at home"));
  // The missing email must arrive as an empty text, and the spaces around the message must arrive
  // untouched.
  SupportTicketArgs args{"sugestao", "  Dark mode please  ", std::nullopt, false};
  ASSERT_TRUE(submit(args).ok);
  std::vector<nlohmann::json> requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["method"], "POST");
  EXPECT_EQ(requests[0]["path"], "/v1/support");
  EXPECT_EQ(requests[0]["headers"]["content-type"], "application/json");
  EXPECT_EQ(requests[0]["body"], std::string(R"({"appVersion":")") + kVersion +
                                     R"(","diagnostics":null,"email":"","kind":"sugestao",)"
                                     R"("message":"  Dark mode please  ","os":"linux"})");
}

TEST_F(SupportTicketTest, PostsTheDiagnosticsAsOfTheSubmission) {
  answer(HttpsRoute::reply(200, R"({"ticketId":"T-10"})"));
  ScanReport report;
  report.durationMs = 812;
  report.items.resize(4);
  // The report has 4 items and 812 ms, and both numbers must turn up in the nested record. The
  // path in the error is already redacted when the body leaves the program.
  state_.last_scan.set(report);
  state_.last_error.set(std::string("scan_join_error: at /Users/ana/x"));
  SupportTicketArgs args{"bug", "Scan fails", std::string(""), true};
  ASSERT_TRUE(submit(args).ok);
  std::vector<nlohmann::json> requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["body"],
            std::string(R"({"appVersion":")") + kVersion + R"(","diagnostics":{"appVersion":")" +
                kVersion +
                R"(","itemCount":4,"lastError":"scan_join_error: at [path]",)"
                R"("lastScanDurationMs":812,"os":"linux"},"email":"","kind":"bug",)"
                R"("message":"Scan fails","os":"linux"})");
}

TEST_F(SupportTicketTest, NoReplyInTimeIsANetworkError) {
  answer(HttpsRoute::stall());
  // The same path as the 12 s limit, shortened so the test does not wait that long.
  endpoint_.timeout = std::chrono::milliseconds(800);
  IpcReply reply = submit(bug_report());
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.text, kSupportNetworkError);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_TRUE(log_[0].starts_with("[support] network error sending ticket: ")) << log_[0];
}

TEST_F(SupportTicketTest, NetworkFailuresAreNetworkErrors) {
  struct Case {
    const char* name;
    SupportEndpoint endpoint;
  };
  SupportEndpoint untrusted = endpoint_;
  untrusted.ca_bundle.clear();  // the system's authorities do not know the test certificate
  SupportEndpoint by_name = endpoint_;
  by_name.base_url.replace(by_name.base_url.find("127.0.0.1"), 9, "localhost.invalid");
  SupportEndpoint plain_http = endpoint_;
  // Replaces the 5 characters of "https", which leaves the rest of the address as it was.
  plain_http.base_url.replace(0, 5, "http");
  const Case cases[] = {
      {"certificate not trusted", untrusted},
      {"name does not resolve", by_name},
      {"plain http is refused", plain_http},
      {"nothing configured", SupportEndpoint{}},
  };
  // The route would answer with a valid ticket, so a failure in the loop comes from the connection
  // and not from the reply.
  answer(HttpsRoute::reply(200, R"({"ticketId":"T-3"})"));
  for (const Case& c : cases) {
    log_.clear();
    endpoint_ = c.endpoint;
    IpcReply reply = submit(bug_report());
    EXPECT_FALSE(reply.ok) << c.name;
    EXPECT_EQ(reply.text, kSupportNetworkError) << c.name;
    ASSERT_EQ(log_.size(), 1u) << c.name;
    EXPECT_TRUE(log_[0].starts_with("[support] network error sending ticket: ")) << log_[0];
  }
  // Only the trusted exchange ever reached the server's handler, and none of these did.
  EXPECT_TRUE(server_.requests().empty());
}

TEST(SupportTicketReasonTest, DescribesTheReasonLikeADebugPrint) {
  EXPECT_EQ(describe_reason(std::nullopt), "None");
  EXPECT_EQ(describe_reason(std::string("rate_limited")), R"(Some("rate_limited"))");
  // Quotes, backslashes and tabs get a backslash escape, and the control character 0x01 is written
  // as its hex code in braces. The next check shows that a printable non-ASCII letter is left
  // alone.
  EXPECT_EQ(describe_reason(std::string("a\"b\\c\td\x01")), R"(Some("a\"b\\c\td\u{1}"))");
  EXPECT_EQ(describe_reason(std::string("é")), "Some(\"é\")");
}

TEST(SupportTicketBodyTest, NullAndEmptyEmailBothSendAnEmptyText) {
  // The service gets a text for the email in both cases, so it cannot tell a missing address from
  // an empty one.
  for (const std::optional<std::string>& email :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    nlohmann::json body = support_ticket_body("bug", "hello", email, std::nullopt, "1.0", "linux");
    EXPECT_EQ(json::value_to_json(body),
              R"({"appVersion":"1.0","diagnostics":null,"email":"","kind":"bug",)"
              R"("message":"hello","os":"linux"})");
  }
}

}  // namespace
}  // namespace quillmere
