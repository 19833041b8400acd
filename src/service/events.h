// Where the shared operations report what happened, so that each face can show it its own way:
// the command line ignores it, the MCP server shows a notification, the desktop tells its page.
#pragma once

#include "cleanup/proposal_execution.h"

namespace quillmere {

// The sink. Every method does nothing unless overridden, so this class itself is the sink that
// ignores everything. Methods are called on the thread that runs the operation and must not
// throw.
class Events {
 public:
  virtual ~Events() = default;

  // A saved proposal was carried out: `execution` holds the proposal as loaded and its result
  // (some or all items may have failed). Called once, after the freed bytes were recorded.
  virtual void cleanup_finished(const ProposalExecution& /*execution*/) {}
};

}  // namespace quillmere
