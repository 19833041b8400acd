// The JSON forms of the scan records: compact and pretty text in declaration order, and values.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json/record_writer.h"
#include "model/scan_records.h"

namespace quillmere {

// Write one record into `w` as an object with its keys in declaration order; absent optionals
// are written as null and every key is always present. None of the writers can fail.
void write_scan_item(json::RecordWriter& w, const ScanItem& item);
void write_app_summary(json::RecordWriter& w, const AppSummary& summary);
void write_active_session(json::RecordWriter& w, const ActiveSession& session);
void write_scan_report(json::RecordWriter& w, const ScanReport& report);

// The report as compact text (no white space) / pretty text (two-space indent, no final line
// feed).
std::string scan_report_to_json(const ScanReport& report);
std::string scan_report_to_pretty_json(const ScanReport& report);

// One item as compact / pretty text.
std::string scan_item_to_json(const ScanItem& item);
std::string scan_item_to_pretty_json(const ScanItem& item);

// Value forms: free values whose object keys are kept in ascending byte order. Integers keep
// their width and sign (u64 as unsigned, i64 as signed); ageHours is a float (null when not
// finite); absent optionals are keys holding null.
nlohmann::json scan_item_to_value(const ScanItem& item);
nlohmann::json app_summary_to_value(const AppSummary& summary);
nlohmann::json active_session_to_value(const ActiveSession& session);
nlohmann::json scan_report_to_value(const ScanReport& report);

// The part of the value form made of the fields whose key is one of `keys`, for views that
// show some of a record's fields beside fields of their own. A key naming no field adds nothing.
nlohmann::json scan_item_part_to_value(const ScanItem& item,
                                       std::span<const std::string_view> keys);
nlohmann::json scan_report_part_to_value(const ScanReport& report,
                                         std::span<const std::string_view> keys);

}  // namespace quillmere
