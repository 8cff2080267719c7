// Starts the package's follow-up program in the install folder, without
// waiting for it.
#include "uninstall/launch_after_install.h"

#include "messages/fault_report.h"

StepFault StartFollowUpProgram(System& system, const PackageHeader& header, const std::string& installDir) {
  const std::string program = FieldText(header.launchProgram);
  // No program named means nothing to start, which is no fault.
  if (program.empty()) return std::nullopt;
  // Plain concatenation: installDir must already end in a separator, and the arguments follow the
  // program name with nothing added between them.
  const std::string module = installDir + program;
  const std::string commandLine = program + FieldText(header.launchArguments);
  if (!system.StartProcess(module, commandLine, installDir)) return Fault::About(FaultKind::LaunchFailed, program);
  return std::nullopt;
}

void LaunchAfterInstall(InstallerEngine& engine) {
  // The fault is shown, not returned; the caller carries on either way.
  if (const StepFault fault = StartFollowUpProgram(engine.platform.system, engine.header, engine.installDir))
    ShowFault(engine.platform, *fault);
}
