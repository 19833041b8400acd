// Fuzzes the record cursor with call sequences drawn from the input: no call succeeds after the
// first failure, which stays as it was; every failure points into the text; a call that reads
// fails exactly when the reader is failed; values read whole read back the same.
//
// Input: the JSON text, then a NUL byte and the bytes that choose the calls (the first NUL
// ends the text: a raw NUL is never JSON). Without a NUL the whole input is both the text and
// the call choices.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "json/reader.h"
#include "json/value_writer.h"
#include "model/enum_json.h"

namespace quillmere::fuzz {
namespace {

enum class Call : std::uint8_t {
  kTakeNull,
  kPeekArray,
  kPeekObject,
  kPeekThenAdvance,
  kSkipWhiteSpace,
  kParseString,
  kString,
  kU64,
  kU32,
  kI64,
  kF64,
  kBool,
  kOptionalString,
  kOptionalBool,
  kOptionalU32,
  kOptionalU64,
  kValue,
  kSkipValue,
  kRiskLevel,
  kDeleteMode,
  kObject,
  kArray,
  kFinish,
  kMaxValue = kFinish,
};

constexpr int kMaxDepth = 4;
constexpr int kMaxCalls = 256;

class CursorRun {
 public:
  CursorRun(std::string_view text, FuzzedDataProvider& choices)
      : text_(text), choices_(choices), reader_(text) {}

  // Makes calls until the choices or the budget run out.
  void run() {
    while (choices_.remaining_bytes() > 0 && calls_left_ > 0) call(0);
  }

 private:
  // Makes one call and checks what it promises.
  void call(int depth) {
    --calls_left_;
    const Call which = choices_.ConsumeEnum<Call>();
    const bool failed_before = reader_.failed();
    const std::string error_before = reader_.error().text();
    bool reads = true;  // false answers of the other calls are not failures
    bool answer = false;
    switch (which) {
      case Call::kTakeNull:
        reads = false;
        answer = reader_.take_null();
        break;
      case Call::kPeekArray:
        reads = false;
        answer = reader_.peek_array();
        break;
      case Call::kPeekObject:
        reads = false;
        answer = reader_.peek_object();
        break;
      case Call::kPeekThenAdvance:
        reads = false;
        // advance is only ever called on a byte peek has shown.
        answer = reader_.peek().has_value();
        if (answer) reader_.advance();
        break;
      case Call::kSkipWhiteSpace:
        reads = false;
        reader_.skip_white_space();
        break;
      case Call::kParseString: {
        // parse_string starts on an opening quote.
        reads = false;
        reader_.skip_white_space();
        if (reader_.peek() != '"') break;
        std::string s;
        answer = reader_.parse_string(s);
        reads = true;
        if (answer) FUZZ_CHECK(text::is_valid_utf8(s), s);
        break;
      }
      case Call::kString: {
        std::string s;
        answer = reader_.read_string(s);
        if (answer) FUZZ_CHECK(text::is_valid_utf8(s), s);
        break;
      }
      case Call::kU64: {
        std::uint64_t v = 0;
        answer = reader_.read_u64(v);
        break;
      }
      case Call::kU32: {
        std::uint32_t v = 0;
        answer = reader_.read_u32(v);
        break;
      }
      case Call::kI64: {
        std::int64_t v = 0;
        answer = reader_.read_i64(v);
        break;
      }
      case Call::kF64: {
        double v = 0;
        answer = reader_.read_f64(v);
        break;
      }
      case Call::kBool: {
        bool v = false;
        answer = reader_.read_bool(v);
        break;
      }
      case Call::kOptionalString: {
        std::optional<std::string> v;
        // An optional field: null, or a value of its type.
        if (reader_.take_null()) {
          answer = true;
        } else {
          answer = reader_.read_string(v.emplace());
        }
        if (answer && v) FUZZ_CHECK(text::is_valid_utf8(*v), *v);
        break;
      }
      case Call::kOptionalBool: {
        std::optional<bool> v;
        // An optional field: null, or a value of its type.
        if (reader_.take_null()) {
          answer = true;
        } else {
          answer = reader_.read_bool(v.emplace());
        }
        break;
      }
      case Call::kOptionalU32: {
        std::optional<std::uint32_t> v;
        // An optional field: null, or a value of its type.
        if (reader_.take_null()) {
          answer = true;
        } else {
          answer = reader_.read_u32(v.emplace());
        }
        break;
      }
      case Call::kOptionalU64: {
        std::optional<std::uint64_t> v;
        // An optional field: null, or a value of its type.
        if (reader_.take_null()) {
          answer = true;
        } else {
          answer = reader_.read_u64(v.emplace());
        }
        break;
      }
      case Call::kValue: {
        nlohmann::json v;
        answer = reader_.read_value(v);
        if (answer) {
          const std::string written = json::value_to_json(v);
          const json::ParsedValue again = json::parse_value(written);
          FUZZ_CHECK(again.ok() && same_value(*again.value, v), written);
        }
        break;
      }
      case Call::kSkipValue:
        answer = reader_.skip_value();
        break;
      case Call::kRiskLevel: {
        RiskLevel v{};
        answer = read_risk_level(reader_, v);
        break;
      }
      case Call::kDeleteMode: {
        DeleteMode v{};
        answer = read_delete_mode(reader_, v);
        break;
      }
      case Call::kObject:
        answer = reader_.read_object("struct Fuzz", [&](const std::string& key) {
          FUZZ_CHECK(text::is_valid_utf8(key), key);
          members(depth);
          return !reader_.failed();
        });
        break;
      case Call::kArray:
        answer = reader_.read_array("a sequence", [&](std::size_t) {
          members(depth);
          return !reader_.failed();
        });
        break;
      case Call::kFinish:
        answer = reader_.finish();
        break;
    }

    const std::string name = std::to_string(static_cast<int>(which));
    if (failed_before) {
      FUZZ_CHECK(!answer, "call " + name + " answered true after " + error_before);
      FUZZ_CHECK(reader_.failed(), name);
      FUZZ_CHECK(reader_.error().text() == error_before,
                 "call " + name + ": " + error_before + " became " + reader_.error().text());
      return;
    }
    if (reads) {
      FUZZ_CHECK(answer != reader_.failed(), "call " + name + ": " + reader_.error().text());
    } else {
      FUZZ_CHECK(!reader_.failed(), "call " + name + ": " + reader_.error().text());
    }
    if (reader_.failed()) check_error_position(text_, reader_.error());
  }

  // The calls for one member or element: a few, or one skip_value when nested too deep.
  void members(int depth) {
    if (depth + 1 >= kMaxDepth || calls_left_ <= 0) {
      reader_.skip_value();
      return;
    }
    const int count = choices_.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < count && calls_left_ > 0; ++i) call(depth + 1);
  }

  std::string_view text_;
  FuzzedDataProvider& choices_;
  json::Reader reader_;
  int calls_left_ = kMaxCalls;
};

void check_cursor(std::string_view input) {
  const std::size_t nul = input.find('\0');
  const std::string_view text = nul == std::string_view::npos ? input : input.substr(0, nul);
  const std::string_view choice_bytes =
      nul == std::string_view::npos ? input : input.substr(nul + 1);
  FuzzedDataProvider choices(reinterpret_cast<const std::uint8_t*>(choice_bytes.data()),
                             choice_bytes.size());
  CursorRun(text, choices).run();
}

}  // namespace
}  // namespace quillmere::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quillmere::fuzz::check_cursor(quillmere::fuzz::as_text(data, size));
  return 0;
}
