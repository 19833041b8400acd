// Fuzzes the MCP server in process: the input is what a client writes on standard input. Every
// request line gets exactly one reply line, a valid JSON-RPC answer to its id, in order; other
// lines (notifications, blank or unparsable lines, non-objects, objects without an id) get
// none; nothing is ever written to standard error.
//
// The tools run for real over a canned scan in a temporary home: no machine scan, no git
// repository (a diet asks git, which finds none) and no notification; removals reach only the
// canned items' folders there, which are made anew, together with the configuration folder and the
// Trash, for every input; the files of pinned and active items, a worktree's checkout and an agent
// folder's own file must survive every input. Each "$HOME" in the input stands for that home, so
// inputs can name the items' folders.
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "fuzz_support.h"
#include "json/reader.h"
#include "json/value_writer.h"
#include "mcp/mcp_protocol.h"
#include "mcp/mcp_tools.h"
#include "mcp/mcp_transport.h"

namespace quillmere::fuzz {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Shorter than the server's own bound, so that overlong lines are met too.
constexpr std::size_t kMaxLineBytes = 4096;
// The stamp of every proposal: "prop_1765950000_4242", then "_2", "_3"...
constexpr std::int64_t kNow = 1765950000;
constexpr std::uint32_t kPid = 4242;

// Standard error moved into a file while the server runs. Sanitizer reports keep going to the
// real standard error.
class StderrCapture {
 public:
  StderrCapture() {
    file_ = std::tmpfile();
    if (file_ == nullptr) std::abort();
    saved_ = dup(2);
    if (saved_ < 0) std::abort();
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(saved_)));
  }

  void begin() {
    std::fflush(stderr);
    if (ftruncate(fileno(file_), 0) != 0 || dup2(fileno(file_), 2) < 0) std::abort();
  }

  // Restores standard error; what was written to it meanwhile.
  std::string end() {
    std::fflush(stderr);
    if (dup2(saved_, 2) < 0) std::abort();
    std::string written;
    char buffer[4096];
    for (off_t at = 0;;) {
      const ssize_t n = pread(fileno(file_), buffer, sizeof buffer, at);
      if (n <= 0) break;
      written.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
    return written;
  }

 private:
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

ScanItem canned_item(const std::string& path, AppKind app, ItemCategory category,
                     SessionState state, RiskLevel risk) {
  ScanItem item;
  // Short ids that inputs can name ("claude::fuzz-cache"), unlike path keys of a random home.
  item.id = std::string(wire_name(app)) + "::" + fs::path(path).filename().string();
  item.app = app;
  item.appLabel = std::string(app_label(app));
  item.category = category;
  item.sessionState = state;
  item.riskLevel = risk;
  item.name = fs::path(path).filename().string();
  item.path = path;
  item.sizeBytes = 4096;
  item.lastModifiedEpoch = kNow - 90 * 86400;
  item.ageHours = 90 * 24;
  item.safeToAutoSelect = risk == RiskLevel::kSafeZeroLoss;
  return item;
}

// A temporary home with the canned scan, the tools bound to it, and the standard error capture.
class Server {
 public:
  Server() {
    std::string pattern = (fs::temp_directory_path() / "quillmere-mcp-fuzz-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    home_ = pattern;
    // Nothing below reads the environment, but should anything start to, it finds this home.
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ + "/.local/share").c_str(), 1);
    context_.folders = {home_, home_ + "/.config", home_ + "/.local/share"};

    ScanItem cache =
        canned_item(home_ + "/.claude/fuzz-cache", AppKind::kClaude, ItemCategory::kCache,
                    SessionState::kSafeCache, RiskLevel::kSafeZeroLoss);
    ScanItem history = canned_item(home_ + "/.codex/sessions/2025", AppKind::kCodexChatGpt,
                                   ItemCategory::kArchivedHistory, SessionState::kInactiveSession,
                                   RiskLevel::kHistoryOld);
    ScanItem worktree =
        canned_item(home_ + "/work/wt-fuzz", AppKind::kGitWorkspace, ItemCategory::kWorktree,
                    SessionState::kOrphaned, RiskLevel::kCautionBackup);
    worktree.branch = "fuzz/branch";
    worktree.heavyArtifactsBytes = 1024;
    worktree.isDirty = false;
    worktree.prTitle = "Fuzz the Bridge";
    ScanItem active =
        canned_item(home_ + "/.cursor/live", AppKind::kCursor, ItemCategory::kSessionData,
                    SessionState::kActive, RiskLevel::kProtectedActive);
    active.activeReason = "running";
    ScanItem pinned =
        canned_item(home_ + "/.claude/pinned-cache", AppKind::kClaude, ItemCategory::kCache,
                    SessionState::kSafeCache, RiskLevel::kSafeZeroLoss);
    pinned.isPinned = true;
    // Folders a cleanup may take, made anew for every input.
    folders_ = {cache.path, history.path, worktree.path + "/node_modules/pkg"};
    // Files no cleanup may ever take: a pinned item's, an active item's, a worktree's own
    // checkout beside its build folder, and an agent folder's own file.
    kept_ = {pinned.path + "/data.bin", active.path + "/data.bin", worktree.path + "/src/main.c",
             home_ + "/.claude/settings.json"};
    scan_.report.items = {cache, history, worktree, active, pinned};
    scan_.report.scannedAtEpoch = kNow;

    context_.load_and_scan = [this]() -> ValueOrError<McpScan> { return scan_; };
    context_.show_toast = [](const std::string&, const std::string&) {};
    context_.stamp = ProposalStamp{[] { return kNow; }, kPid};
    tools_ = mcp_tools(context_);
  }

  ~Server() {
    std::error_code ignored;
    fs::remove_all(home_, ignored);
  }

  // `input` with each "$HOME" replaced by the temporary home.
  std::string expand(std::string_view input) const {
    static constexpr std::string_view kHome = "$HOME";
    std::string expanded;
    for (std::size_t at = 0;;) {
      const std::size_t found = input.find(kHome, at);
      expanded.append(input.substr(at, found - at));
      if (found == std::string_view::npos) return expanded;
      expanded.append(home_);
      at = found + kHome.size();
    }
  }

  // What serving one input left behind.
  struct Served {
    std::string replies;
    std::string errors;                // what went to standard error
    std::vector<std::string> removed;  // kept files that are gone
  };

  // Serves `input` from a fresh home.
  Served serve(std::string_view input) {
    reset_home();
    std::istringstream in{std::string(input)};
    std::ostringstream out;
    capture_.begin();
    serve_mcp(in, out, tools_, kMaxLineBytes);
    Served served{out.str(), capture_.end(), {}};
    for (const std::string& file : kept_) {
      std::error_code ignored;
      if (!fs::exists(file, ignored)) served.removed.push_back(file);
    }
    return served;
  }

 private:
  void reset_home() {
    std::error_code ignored;
    fs::remove_all(home_ + "/.config", ignored);
    fs::remove_all(home_ + "/.local/share/Trash", ignored);
    for (const std::string& folder : folders_) {
      fs::create_directories(folder);
      std::ofstream(folder + "/data.bin") << "0123456789abcdef";
    }
    for (const std::string& file : kept_) {
      std::error_code ignored;
      if (fs::exists(file, ignored)) continue;
      fs::create_directories(fs::path(file).parent_path());
      std::ofstream(file) << "keep";
    }
  }

  std::string home_;
  std::vector<std::string> folders_;
  std::vector<std::string> kept_;
  McpScan scan_;
  McpContext context_;
  std::vector<McpTool> tools_;
  StderrCapture capture_;
};

// What a request line expects: the id to echo and the method asked for.
struct Request {
  Json id;
  std::string method;
};

// The requests among the input's lines, as the transport and the protocol define them.
std::vector<Request> requests_in(std::string_view input) {
  std::vector<Request> requests;
  std::size_t start = 0;
  while (start < input.size()) {
    const std::size_t feed = input.find('\n', start);
    const std::string_view line =
        input.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start);
    start = feed == std::string_view::npos ? input.size() : feed + 1;
    if (line.size() > kMaxLineBytes) continue;
    if (!text::is_valid_utf8(line)) break;  // the server stops reading there
    const std::optional<Json> message = parse_mcp_line(line);
    if (!message || !message->is_object() || !message->contains("id")) continue;
    std::string method;
    if (auto m = message->find("method"); m != message->end() && m->is_string()) {
      method = m->get<std::string>();
    }
    if (method.starts_with("notifications/")) continue;
    requests.push_back({message->at("id"), method});
  }
  return requests;
}

// The member `key` of `object`, or a discarded value when there is none.
const Json& member(const Json& object, const char* key) {
  static const Json kAbsent = Json::value_t::discarded;
  if (!object.is_object()) return kAbsent;
  const auto it = object.find(key);
  return it == object.end() ? kAbsent : *it;
}

void check_reply(std::string_view line, const Request& request) {
  const std::string where = request.method + " -> " + std::string(line);
  const json::ParsedValue parsed = json::parse_value(line);
  FUZZ_CHECK(parsed.ok(), where);
  const Json& reply = *parsed.value;
  FUZZ_CHECK(json::value_to_json(reply) == line, where);
  FUZZ_CHECK(reply.is_object() && reply.size() == 3, where);
  FUZZ_CHECK(member(reply, "jsonrpc") == "2.0", where);
  FUZZ_CHECK(reply.contains("id") && same_value(member(reply, "id"), request.id), where);
  FUZZ_CHECK(reply.contains("result") != reply.contains("error"), where);

  static const std::string kMethods[] = {"ping", "initialize", "tools/list", "tools/call"};
  if (std::find(std::begin(kMethods), std::end(kMethods), request.method) == std::end(kMethods)) {
    const Json& error = member(reply, "error");
    FUZZ_CHECK(error.is_object() && error.size() == 2, where);
    FUZZ_CHECK(member(error, "code") == kMcpMethodNotFound, where);
    FUZZ_CHECK(member(error, "message") == "Method not found: " + request.method, where);
    return;
  }
  const Json& result = member(reply, "result");
  FUZZ_CHECK(result.is_object(), where);
  if (request.method == "ping") FUZZ_CHECK(result.empty(), where);
  if (request.method == "initialize") {
    FUZZ_CHECK(member(result, "protocolVersion") == kMcpProtocolVersion, where);
  }
  if (request.method == "tools/list") FUZZ_CHECK(member(result, "tools").size() == 5, where);
  if (request.method != "tools/call") return;

  const bool is_error = result.contains("isError");
  FUZZ_CHECK(result.size() == (is_error ? 2u : 1u), where);
  if (is_error) FUZZ_CHECK(member(result, "isError") == true, where);
  const Json& content = member(result, "content");
  FUZZ_CHECK(content.is_array() && content.size() == 1, where);
  FUZZ_CHECK(content[0].size() == 2 && member(content[0], "type") == "text", where);
  const Json& text = member(content[0], "text");
  FUZZ_CHECK(text.is_string(), where);
  // A tool's value travels as pretty JSON.
  if (!is_error) FUZZ_CHECK(json::parse_value(text.get<std::string>()).ok(), where);
}

void check_session(std::string_view template_input) {
  static Server server;
  const std::string input = server.expand(template_input);
  const Server::Served served = server.serve(input);
  FUZZ_CHECK(served.errors.empty(), "written to standard error: " + served.errors);
  FUZZ_CHECK(served.removed.empty(), "removed: " + served.removed.front());
  const std::string& out = served.replies;

  const std::vector<Request> requests = requests_in(input);
  FUZZ_CHECK(out.empty() || out.back() == '\n', out);
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < out.size();) {
    const std::size_t feed = out.find('\n', start);
    lines.push_back(std::string_view(out).substr(start, feed - start));
    start = feed + 1;
  }
  FUZZ_CHECK(lines.size() == requests.size(),
             std::to_string(requests.size()) + " requests, replies:\n" + out);
  for (std::size_t i = 0; i < lines.size(); ++i) check_reply(lines[i], requests[i]);
}

}  // namespace
}  // namespace quillmere::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quillmere::fuzz::check_session(quillmere::fuzz::as_text(data, size));
  return 0;
}
