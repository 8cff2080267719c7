// Starts the package's follow-up program in the install folder, without
// waiting for it.
#include "uninstall/launch_after_install.h"

#include "ui/show_message.h"

void LaunchAfterInstall(InstallerEngine& engine) {
  const std::string program = FieldText(engine.header.launchProgram);
  if (program.empty()) return;
  const std::string module = engine.installDir + program;
  const std::string commandLine = program + FieldText(engine.header.launchArguments);
  if (!engine.platform.system.StartProcess(module, commandLine, engine.installDir))
    ShowMessage(engine.platform.ui, FormatMessageId(engine.platform.ui, msg::kLaunchFailed, program));
}
