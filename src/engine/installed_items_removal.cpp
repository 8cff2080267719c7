// The failure path of the install run and of the list rewrite.
#include "engine/installed_items_removal.h"

void RemoveInstalledItems(InstallerEngine& engine) {
  engine.AbortOutputFile();  // the file being written cannot go while it is open
  engine.journal.RollBack();
}
