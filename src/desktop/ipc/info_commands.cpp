// The dashboard's read-only commands about this installation: history, agent set-up, duplicates,
// the build's network services.
#include <string>
#include <vector>

#include "desktop/ipc/ipc_commands.h"
#include "json/record_writer.h"
#include "service/agent_integration.h"
#include "stores/auto_clean_history.h"

namespace quillmere {

// Reads the history from the backend on each call and keeps the order it is given; nothing is
// sorted or cached here.
IpcReply run_get_auto_clean_history(const CommandContext& context, const CommandArgs& /*args*/) {
  const std::vector<AutoCleanEntry> entries = context.core.backend->load_auto_clean_history();
  std::string json = "[";
  for (const AutoCleanEntry& entry : entries) {
    // A size above 1 means an entry already follows the bracket, so the comma goes before each
    // entry but the first. No entries give "[]", two give "[a,b]".
    if (json.size() > 1) json += ',';
    json += auto_clean_entry_to_json(entry);
  }
  json += ']';
  return IpcReply::value(std::move(json));
}

IpcReply run_get_agent_integration_info(const CommandContext& /*context*/,
                                        const CommandArgs& /*args*/) {
  return IpcReply::value(write_agent_integration_info(get_agent_integration_info()));
}

std::string write_build_services(const BuildServices& services) {
  json::RecordWriter w;
  w.begin_object();
  w.field_bool("supportService", services.support_service);
  w.field_bool("updateFeed", services.update_feed);
  w.end_object();
  return w.take();
}

IpcReply run_get_build_services(const CommandContext& context, const CommandArgs& /*args*/) {
  // Only reports the stored flags and calls no hook; a default CommandHooks therefore answers
  // false for both.
  return IpcReply::value(write_build_services(context.hooks.services));
}

IpcReply run_get_duplicate_install_warning(const CommandContext& context,
                                           const CommandArgs& /*args*/) {
  const auto& hook = context.hooks.get_duplicate_install_warning;
  // Calling an empty std::function throws, hence the test. The fallback is the JSON text null in a
  // successful reply, so the page's call resolves.
  return hook ? hook() : IpcReply::value("null");
}

}  // namespace quillmere
