/*
 * Runs one removal order through the diet or delete engine, then adds warnings and records the
 * freed bytes. The result passes through these steps in turn, so the warnings can be judged from
 * the actual outcomes.
 */
#include "service/removal_service.h"

#include "cleanup/delete_items.h"
#include "cleanup/diet.h"
#include "service/running_tool_warnings.h"
#include "stores/freed_space.h"

namespace quillmere {

CleanupResult remove_items(const platform::KnownFolders& folders, const RemovalOrder& order) {
  const RemovalContext context = removal_context(folders, order.scope);
  CleanupResult result = order.action == RemovalAction::kDiet
                             ? diet_items(order.items, order.mode, context)
                             : delete_items(order.items, order.mode, context);
  if (order.running_tools != nullptr) add_running_app_warnings(result, *order.running_tools);
  // When nothing was freed, no statistics are written. A recorder given in the order replaces the
  // settings file update, so the bytes are not counted in both.
  if (result.totalFreedBytes > 0) {
    if (order.record_freed) {
      order.record_freed(result.totalFreedBytes, order.mode);
    } else {
      add_freed_bytes(folders, result.totalFreedBytes, order.mode);
    }
  }
  return result;
}

}  // namespace quillmere
