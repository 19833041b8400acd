// Desktop notifications of the tray application: texts made safe, then shown without waiting.
#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// A notification's two texts as handed to the notifier.
struct ToastText {
  std::string title;  // plain text
  std::string body;   // notification markup
};

// Prepares a notification: both texts are made valid UTF-8 (bad bytes become U+FFFD) and lose
// every single-quote character (U+0027 and U+2018 to U+201B); nothing else of the title changes,
// since the notifier shows it as plain text. The body may be read as markup, so its "&", "<"
// and ">" then become "&amp;", "&lt;" and "&gt;" and show as written. Newlines and double
// quotes stay. Pure.
ToastText toast_text(std::string_view title, std::string_view body);

// Shows toast_text(title, body) through platform::show_toast: returns once the notifier has
// been started, reports nothing when it cannot be. Safe from any thread.
void show_toast(std::string_view title, std::string_view body);

}  // namespace quillmere
