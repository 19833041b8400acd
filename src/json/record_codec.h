// The writers and readers every record with a field list (json/record_fields.h) gets, and the
// per-type codecs they use: texts, integers, floats, optionals, lists, enums, nested records.
//
// Field types and their forms:
//   std::string            string
//   std::uint64_t, uint32  unsigned integer; reads refuse signs, fractions and exponents
//   std::int64_t           signed integer
//   double                 written by append_f64 (shortest digits, ".0" on whole numbers); its
//                          value form is null when not finite; reads take any number
//   bool                   true / false
//   std::optional<T>       T, or null when empty; an object may leave the field out
//   std::vector<T>         array of T
//   an enum E              its wire name, `wire_name(E)`; read by `read_wire_name(Reader&, E&)`
//   a record               nested object
// Both enum functions are found by argument-dependent lookup; a record that is never read needs
// no read_wire_name for its enums.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/reader.h"
#include "json/record_fields.h"
#include "json/record_reader.h"
#include "json/record_writer.h"

namespace quillmere::json {

// Writes `record` into `w` as an object: its fields in declaration order, keys as listed.
template <Record R>
void write_record(RecordWriter& w, const R& record);

// `record` as one compact or pretty text (no final line feed).
template <Record R>
std::string record_text(const R& record, RecordWriter::Style style);

// `record` as a free value; its keys are kept in byte order (value_writer.h writes them so).
template <Record R>
nlohmann::json record_value(const R& record);

// The part of record_value() made of the fields whose key is one of `keys`; the others are
// left out. A key that names no field adds nothing.
template <Record R>
nlohmann::json record_value_of(const R& record, std::span<const std::string_view> keys);

// Reads one record at the reader's position under `rules` (record_reader.h). On success `out`
// holds it, with absent fields as R{} has them, and `seen`, when given, the fields given. On
// failure `out` is untouched and the reader holds the error.
template <Record R>
bool read_record(Reader& reader, R& out, const RecordRules& rules = {}, FieldsSeen* seen = nullptr);

// The same over a parsed object / array (take_record_object, take_record_array): nothing on
// success, else the error text without position.
template <Record R>
std::optional<std::string> record_from_object(const nlohmann::json& object, R& out,
                                              const RecordRules& rules, FieldsSeen& seen);
template <Record R>
std::optional<std::string> record_from_array(const nlohmann::json& array, R& out,
                                             const RecordRules& rules, FieldsSeen& seen);

// Moves into `record` every field that `seen` lacks, taken from one result of make_defaults(),
// which runs only when a field is absent.
template <Record R, class MakeDefaults>
void fill_absent_fields(R& record, const FieldsSeen& seen, MakeDefaults&& make_defaults);

// How one field type is written (write), turned into a free value (value), read from text
// (read) and taken from a parsed value (take). Only the calls a record uses need to exist.
template <class T>
struct Codec;

template <>
struct Codec<std::string> {
  static void write(RecordWriter& w, const std::string& v) { w.string(v); }
  static nlohmann::json value(const std::string& v) { return v; }
  static bool read(Reader& r, std::string& v) { return r.read_string(v); }
  static std::optional<std::string> take(const nlohmann::json& j, std::string& v) {
    if (!j.is_string()) return invalid_type_text(j, "a string");
    v = j.get<std::string>();
    return std::nullopt;
  }
};

template <>
struct Codec<std::uint64_t> {
  static void write(RecordWriter& w, std::uint64_t v) { w.u64(v); }
  static nlohmann::json value(std::uint64_t v) { return v; }
  static bool read(Reader& r, std::uint64_t& v) { return r.read_u64(v); }
  static std::optional<std::string> take(const nlohmann::json& j, std::uint64_t& v) {
    if (j.is_number_unsigned()) {
      v = j.get<std::uint64_t>();
      return std::nullopt;
    }
    // A value built in code may hold a non-negative count as a signed integer.
    if (j.is_number_integer() && j.get<std::int64_t>() >= 0) {
      v = static_cast<std::uint64_t>(j.get<std::int64_t>());
      return std::nullopt;
    }
    if (j.is_number_integer()) return "invalid value: " + describe_value(j) + ", expected u64";
    return invalid_type_text(j, "u64");
  }
};

template <>
struct Codec<std::uint32_t> {
  static void write(RecordWriter& w, std::uint32_t v) { w.u64(v); }
  static nlohmann::json value(std::uint32_t v) { return v; }
  static bool read(Reader& r, std::uint32_t& v) { return r.read_u32(v); }
};

template <>
struct Codec<std::int64_t> {
  static void write(RecordWriter& w, std::int64_t v) { w.i64(v); }
  static nlohmann::json value(std::int64_t v) { return v; }
  static bool read(Reader& r, std::int64_t& v) { return r.read_i64(v); }
};

template <>
struct Codec<double> {
  static void write(RecordWriter& w, double v) { w.f64(v); }
  // The text writers write a non-finite float as null; the value says so too, so that every
  // reader of the value sees the same.
  static nlohmann::json value(double v) {
    return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr);
  }
  static bool read(Reader& r, double& v) { return r.read_f64(v); }
  static std::optional<std::string> take(const nlohmann::json& j, double& v) {
    if (!j.is_number()) return invalid_type_text(j, "f64");
    v = j.get<double>();
    return std::nullopt;
  }
};

template <>
struct Codec<bool> {
  static void write(RecordWriter& w, bool v) { w.boolean(v); }
  static nlohmann::json value(bool v) { return v; }
  static bool read(Reader& r, bool& v) { return r.read_bool(v); }
  static std::optional<std::string> take(const nlohmann::json& j, bool& v) {
    if (!j.is_boolean()) return invalid_type_text(j, "a boolean");
    v = j.get<bool>();
    return std::nullopt;
  }
};

template <class T>
struct Codec<std::optional<T>> {
  static void write(RecordWriter& w, const std::optional<T>& v) {
    if (v) {
      Codec<T>::write(w, *v);
    } else {
      w.null();
    }
  }
  static nlohmann::json value(const std::optional<T>& v) {
    return v ? Codec<T>::value(*v) : nlohmann::json(nullptr);
  }
  static bool read(Reader& r, std::optional<T>& v) {
    if (r.take_null()) {
      v.reset();
      return true;
    }
    T given{};
    if (!Codec<T>::read(r, given)) return false;
    v = std::move(given);
    return true;
  }
  static std::optional<std::string> take(const nlohmann::json& j, std::optional<T>& v) {
    if (j.is_null()) {
      v.reset();
      return std::nullopt;
    }
    T given{};
    if (std::optional<std::string> error = Codec<T>::take(j, given)) return error;
    v = std::move(given);
    return std::nullopt;
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static void write(RecordWriter& w, const std::vector<T>& v) {
    w.begin_array();
    for (const T& element : v) Codec<T>::write(w, element);
    w.end_array();
  }
  static nlohmann::json value(const std::vector<T>& v) {
    nlohmann::json array = nlohmann::json::array();
    for (const T& element : v) array.push_back(Codec<T>::value(element));
    return array;
  }
  static bool read(Reader& r, std::vector<T>& v) {
    std::vector<T> list;
    const bool ok = r.read_array("a sequence", [&](std::size_t) {
      T element{};
      if (!Codec<T>::read(r, element)) return false;
      list.push_back(std::move(element));
      return true;
    });
    if (ok) v = std::move(list);
    return ok;
  }
  static std::optional<std::string> take(const nlohmann::json& j, std::vector<T>& v) {
    if (!j.is_array()) return invalid_type_text(j, "a sequence");
    std::vector<T> list;
    list.reserve(j.size());
    for (const nlohmann::json& element : j) {
      T taken{};
      if (std::optional<std::string> error = Codec<T>::take(element, taken)) return error;
      list.push_back(std::move(taken));
    }
    v = std::move(list);
    return std::nullopt;
  }
};

template <class E>
requires std::is_enum_v<E>
struct Codec<E> {
  static void write(RecordWriter& w, E v) { w.string(wire_name(v)); }
  static nlohmann::json value(E v) { return std::string(wire_name(v)); }
  static bool read(Reader& r, E& v) { return read_wire_name(r, v); }
};

template <Record R>
struct Codec<R> {
  static void write(RecordWriter& w, const R& v) { write_record(w, v); }
  static nlohmann::json value(const R& v) { return record_value(v); }
  static bool read(Reader& r, R& v) { return read_record(r, v); }
};

namespace detail {

template <class F>
using FieldType = typename F::Type;

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

template <class T>
bool is_empty(const T& v) {
  if constexpr (requires { v.empty(); }) {
    return v.empty();
  } else {
    return false;
  }
}

// The field-independent description of R for record_reader.h: keys, and which fields have an
// optional type.
template <Record R>
struct Shape {
  static constexpr auto kKeys = field_keys<R>();
  static constexpr auto kMayBeAbsent = [] {
    std::array<bool, kKeys.size()> optional{};
    std::size_t i = 0;
    for_each_field<R>([&](const auto& field) {
      using T = FieldType<std::remove_cvref_t<decltype(field)>>;
      optional[i++] = kIsOptional<T>;
    });
    return optional;
  }();
  static RecordShape get() { return {fields_of<R>().name, kKeys, kMayBeAbsent}; }
};

// take_field for R's fields, into `record`.
template <Record R>
TakeField take_into(R& record) {
  return [&record](std::size_t index, const nlohmann::json& value) {
    std::optional<std::string> error;
    with_field<R>(index, [&](const auto& field) {
      using T = FieldType<std::remove_cvref_t<decltype(field)>>;
      error = Codec<T>::take(value, record.*field.member);
      return true;
    });
    return error;
  };
}

}  // namespace detail

template <Record R>
void write_record(RecordWriter& w, const R& record) {
  w.begin_object();
  for_each_field<R>([&](const auto& field) {
    const auto& v = record.*field.member;
    if (field.omit_when_empty && detail::is_empty(v)) return;
    w.key(field.key);
    Codec<std::remove_cvref_t<decltype(v)>>::write(w, v);
  });
  w.end_object();
}

template <Record R>
std::string record_text(const R& record, RecordWriter::Style style) {
  RecordWriter w(style);
  write_record(w, record);
  return w.take();
}

template <Record R>
nlohmann::json record_value(const R& record) {
  nlohmann::json object = nlohmann::json::object();
  for_each_field<R>([&](const auto& field) {
    const auto& v = record.*field.member;
    if (field.omit_when_empty && detail::is_empty(v)) return;
    object[std::string(field.key)] = Codec<std::remove_cvref_t<decltype(v)>>::value(v);
  });
  return object;
}

template <Record R>
nlohmann::json record_value_of(const R& record, std::span<const std::string_view> keys) {
  nlohmann::json object = nlohmann::json::object();
  for_each_field<R>([&](const auto& field) {
    if (std::find(keys.begin(), keys.end(), field.key) == keys.end()) return;
    const auto& v = record.*field.member;
    if (field.omit_when_empty && detail::is_empty(v)) return;
    object[std::string(field.key)] = Codec<std::remove_cvref_t<decltype(v)>>::value(v);
  });
  return object;
}

template <Record R>
bool read_record(Reader& reader, R& out, const RecordRules& rules, FieldsSeen* seen) {
  R record{};
  FieldsSeen given;
  const bool ok =
      read_record_shape(reader, detail::Shape<R>::get(), rules, given, [&](std::size_t index) {
        return with_field<R>(index, [&](const auto& field) {
          auto& v = record.*field.member;
          return Codec<std::remove_cvref_t<decltype(v)>>::read(reader, v);
        });
      });
  if (!ok) return false;
  out = std::move(record);
  if (seen) *seen = std::move(given);
  return true;
}

template <Record R>
std::optional<std::string> record_from_object(const nlohmann::json& object, R& out,
                                              const RecordRules& rules, FieldsSeen& seen) {
  R record{};
  std::optional<std::string> error =
      take_record_object(object, detail::Shape<R>::get(), rules, seen, detail::take_into(record));
  if (!error) out = std::move(record);
  return error;
}

template <Record R>
std::optional<std::string> record_from_array(const nlohmann::json& array, R& out,
                                             const RecordRules& rules, FieldsSeen& seen) {
  R record{};
  std::optional<std::string> error =
      take_record_array(array, detail::Shape<R>::get(), rules, seen, detail::take_into(record));
  if (!error) out = std::move(record);
  return error;
}

template <Record R, class MakeDefaults>
void fill_absent_fields(R& record, const FieldsSeen& seen, MakeDefaults&& make_defaults) {
  if (std::find(seen.begin(), seen.end(), false) == seen.end()) return;
  R defaults = make_defaults();
  std::size_t i = 0;
  for_each_field<R>([&](const auto& field) {
    if (!seen[i++]) record.*field.member = std::move(defaults.*field.member);
  });
}

}  // namespace quillmere::json
