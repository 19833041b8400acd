// One list of JSON fields per record, from which its writers and readers are derived.
//
// A record type takes part by declaring, in its own namespace, a constexpr function
// `json_fields(std::type_identity<R>)` that returns its name and its fields in declaration order;
// json/record_codec.h finds it by argument-dependent lookup:
//
//   constexpr auto json_fields(std::type_identity<InspectEntry>) {
//     return json::RecordFields{
//         "InspectEntry",
//         json::field("name", &InspectEntry::name),
//         json::field("path", &InspectEntry::path),
//         json::field("sizeBytes", &InspectEntry::sizeBytes),
//         json::field("isDir", &InspectEntry::isDir),
//     };
//   }
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace quillmere::json {

// One field of record R: its JSON key and the member that holds it.
template <class R, class T>
struct Field {
  using Type = T;
  std::string_view key;
  T R::*member;
  // Left out of every written form while the member is empty (a list without elements).
  // Readers treat the field like any other.
  bool omit_when_empty = false;
};

template <class R, class T>
constexpr Field<R, T> field(std::string_view key, T R::*member) {
  return {key, member, false};
}

template <class R, class T>
constexpr Field<R, T> field_unless_empty(std::string_view key, T R::*member) {
  return {key, member, true};
}

// A record's name ("GhPr"; readers expect "struct GhPr") and its fields in declaration order.
template <class R, class... Fields>
struct RecordFields {
  constexpr RecordFields(std::string_view record_name, Fields... list)
      : name(record_name), fields(list...) {}

  std::string_view name;
  std::tuple<Fields...> fields;
  static constexpr std::size_t kCount = sizeof...(Fields);
};

template <class R, class... T>
RecordFields(std::string_view, Field<R, T>...) -> RecordFields<R, Field<R, T>...>;

// Types that have a field list.
template <class R>
concept Record = requires {
  json_fields(std::type_identity<R>{});
};

// The field list of R.
template <Record R>
constexpr auto fields_of() {
  return json_fields(std::type_identity<R>{});
}

// Calls fn(field) for every field of R in declaration order.
template <Record R, class Fn>
constexpr void for_each_field(Fn&& fn) {
  std::apply([&](const auto&... field) { (fn(field), ...); }, fields_of<R>().fields);
}

// Calls fn(field) for the field at `index` (declaration order, below the field count) and
// returns what it returns.
template <Record R, class Fn>
bool with_field(std::size_t index, Fn&& fn) {
  bool result = false;
  std::size_t i = 0;
  for_each_field<R>([&](const auto& field) {
    if (i++ == index) result = fn(field);
  });
  return result;
}

// The keys of R in declaration order.
template <Record R>
constexpr auto field_keys() {
  std::array<std::string_view, decltype(fields_of<R>())::kCount> keys{};
  std::size_t i = 0;
  for_each_field<R>([&](const auto& field) { keys[i++] = field.key; });
  return keys;
}

}  // namespace quillmere::json
