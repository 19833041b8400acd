#include "scanner/git_command.h"

#include "platform/child_process.h"
#include "text/text.h"

namespace quillmere {

GitRun run_git(const std::string& checkout, const std::vector<std::string>& args) {
  std::vector<std::string> argv;
  argv.reserve(args.size() + 3);
  argv.push_back("git");
  argv.push_back("-C");
  argv.push_back(checkout);
  argv.insert(argv.end(), args.begin(), args.end());

  platform::ChildOptions options;
  options.timeout = kGitTimeout;
  // A status query must not take the index lock that a user's own git command may need.
  options.extra_env.push_back("GIT_OPTIONAL_LOCKS=0");
  platform::ChildResult result = platform::run_child(argv, options);

  GitRun run;
  run.started = result.started;
  run.ok = result.ok();
  if (run.ok) run.text = std::string(text::trim_white_space(text::to_text_lossy(result.out)));
  return run;
}

}  // namespace quillmere
