// The HTTPS client against a loopback server: what a reply carries, redirects, the body limit,
// and downloads that leave a file only when the whole reply was received.
#include "platform/https_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fake_home.h"
#include "support/https_test_server.h"

namespace quillmere::platform {
namespace {

namespace fs = std::filesystem;
using test_support::FakeHome;
using test_support::HttpsRoute;
using test_support::HttpsTestServer;

class HttpsClientTest : public ::testing::Test {
 protected:
  HttpsClientTest() : server_(home_.root()), downloads_(home_.make_folder("downloads")) {}

  // Points the request at the test server and makes it accept that server's certificate through
  // ca_bundle. The other fields keep their defaults, so a test sets only the ones it is about.
  HttpsRequest get(const std::string& path) const {
    HttpsRequest request;
    request.url = server_.base_url() + path;
    request.ca_bundle = server_.ca_bundle();
    return request;
  }

  // Lists whatever is left in the download folder under any name, so a forgotten partial file
  // shows up too.
  std::vector<std::string> downloaded() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(downloads_)) names.push_back(e.path().filename());
    return names;
  }

  // home_ must stay the first member: server_ and downloads_ are built from it, and being
  // destroyed last it outlives the server that uses its folder.
  FakeHome home_;
  HttpsTestServer server_;
  std::string downloads_;
};

TEST_F(HttpsClientTest, ErrorStatusIsAReplyWithItsBody) {
  server_.set_routes({{"/x", HttpsRoute::reply(418, "short and stout")}});
  HttpsReply reply = https_exchange(get("/x"));
  // transport_ok says that a reply was received, not that it was a good one; the 418 shows up only
  // in status.
  ASSERT_TRUE(reply.transport_ok) << reply.transport_error;
  EXPECT_EQ(reply.status, 418);
  EXPECT_EQ(reply.body, "short and stout");
}

TEST_F(HttpsClientTest, RedirectsAreFollowedOnlyWhenAsked) {
  HttpsRoute moved = HttpsRoute::reply(302, "");
  moved.headers["Location"] = server_.base_url() + "/there";
  server_.set_routes({{"/here", moved}, {"/there", HttpsRoute::reply(200, "arrived")}});
  // follow_redirects is off unless set, so the 302 itself is the reply.
  HttpsReply direct = https_exchange(get("/here"));
  ASSERT_TRUE(direct.transport_ok) << direct.transport_error;
  EXPECT_EQ(direct.status, 302);

  HttpsRequest following = get("/here");
  following.follow_redirects = true;
  HttpsReply reply = https_exchange(following);
  ASSERT_TRUE(reply.transport_ok) << reply.transport_error;
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "arrived");

  // Never onto plain HTTP, even when following.
  moved.headers["Location"] = "http://127.0.0.1:9/there";
  server_.set_routes({{"/here", moved}});
  EXPECT_FALSE(https_exchange(following).transport_ok);
}

TEST_F(HttpsClientTest, BodyOverTheLimitIsATransportFailure) {
  server_.set_routes({{"/big", HttpsRoute::reply(200, std::string(1000, 'x'))}});
  HttpsRequest request = get("/big");
  // The limit is inclusive: a body of 1000 bytes fails with 999 and passes with 1000.
  request.max_body_bytes = 999;
  HttpsReply reply = https_exchange(request);
  EXPECT_FALSE(reply.transport_ok);
  EXPECT_EQ(reply.transport_error, "the reply is larger than 999 bytes");
  request.max_body_bytes = 1000;
  EXPECT_TRUE(https_exchange(request).transport_ok);
}

TEST_F(HttpsClientTest, DownloadKeepsAPrivateFileOnlyForAWholeReply) {
  const std::string payload(100000, 'p');
  const std::string source = home_.write_file("payload.bin", payload);
  // "/cut" serves the same file but breaks off early, so the client sees a reply that starts well
  // and never completes.
  server_.set_routes({{"/whole", HttpsRoute::file(source)},
                      {"/cut", HttpsRoute::file(source, "truncate")},
                      {"/refused", HttpsRoute::reply(403, "no")},
                      {"/silent", HttpsRoute::stall()}});

  HttpsDownload whole = https_download(get("/whole"), downloads_, ".pkg-");
  ASSERT_TRUE(whole.ok()) << whole.reply.transport_error;
  EXPECT_EQ(fs::path(whole.path).parent_path(), downloads_);
  EXPECT_TRUE(fs::path(whole.path).filename().string().starts_with(".pkg-"));
  EXPECT_EQ(test_support::read_text(whole.path), payload);
  EXPECT_EQ(fs::status(whole.path).permissions() & fs::perms::all, fs::perms(0600));
  // The cases below expect an empty download folder, so the good file has to go first.
  fs::remove(whole.path);

  struct Case {
    const char* name;
    HttpsRequest request;
  };
  HttpsRequest too_big = get("/whole");
  // One byte under the payload, 99999 against 100000, so nearly all of the file may have arrived
  // before the download is given up and cleaned away.
  too_big.max_body_bytes = payload.size() - 1;
  HttpsRequest stalled = get("/silent");
  // The overall time-out is far longer than the stall limit, so it is the one second without data
  // that ends this request.
  stalled.timeout = std::chrono::minutes(5);
  stalled.stall_limit = std::chrono::seconds(1);
  const Case cases[] = {
      {"cut short", get("/cut")},
      {"error status", get("/refused")},
      {"over the limit", too_big},
      {"nothing arrives for the stall limit", stalled},
      {"nothing listening",
       [] {
         // Built by hand and not with get(), because it must not reach the test server.
         HttpsRequest r;
         r.url = "https://127.0.0.1:9/x";
         return r;
       }()},
  };
  // Unlike https_exchange, a download treats an error status as a failure: the 403 reply arrives
  // whole, yet its body must not be left behind as if it were the package.
  for (const Case& c : cases) {
    HttpsDownload failed = https_download(c.request, downloads_, ".pkg-");
    EXPECT_FALSE(failed.ok()) << c.name;
    EXPECT_TRUE(failed.path.empty()) << c.name;
    EXPECT_EQ(downloaded(), std::vector<std::string>{}) << c.name;
  }

  // A failure on the local side is reported through the same transport_error as a network one,
  // before any file exists.
  HttpsDownload nowhere = https_download(get("/whole"), home_.path("missing"), ".pkg-");
  EXPECT_FALSE(nowhere.ok());
  EXPECT_TRUE(nowhere.reply.transport_error.starts_with("cannot create the download file in "))
      << nowhere.reply.transport_error;
}

}  // namespace
}  // namespace quillmere::platform
