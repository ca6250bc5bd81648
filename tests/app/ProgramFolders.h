#pragma once
// Private folders for a test program that runs the shell in-process: caches, configuration, data, temporary
// files and Documents, all under one new folder that is removed when the program exits.

#include "tests/support/TempFolder.h"

namespace apptest {

using testsupport::makeProgramFolders;

}  // namespace apptest
