/*
 * Cleans a notification's texts and hands them to the platform notifier. Both lose their single
 * quotes, but only the body is escaped.
 */
#include "desktop/core/toast.h"

#include "platform/notify.h"
#include "text/text.h"

namespace quillmere {
namespace {

// `text` as valid UTF-8 without the apostrophe and the typographic single quotes
// (U+2018 to U+201B, encoded E2 80 98 to E2 80 9B).
std::string without_single_quotes(std::string_view raw) {
  // Repairing the encoding first means the byte matching below works on whole UTF-8 sequences.
  const std::string text = text::to_text_lossy(raw);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\'') continue;
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    // The length test comes first so that a text ending in a multi-byte character is not read past
    // its end.
    if (i + 2 < text.size() && byte(i) == 0xE2 && byte(i + 1) == 0x80 && byte(i + 2) >= 0x98 &&
        byte(i + 2) <= 0x9B) {
      // Together with the loop's own increment this skips all three bytes of the quote.
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out;
}

// Works in a single pass over the input, so the ampersand of an entity just written is not escaped
// a second time.
std::string markup_escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

ToastText toast_text(std::string_view title, std::string_view body) {
  return {without_single_quotes(title), markup_escaped(without_single_quotes(body))};
}

void show_toast(std::string_view title, std::string_view body) {
  ToastText text = toast_text(title, body);
  platform::show_toast(text.title, text.body);
}

}  // namespace quillmere
