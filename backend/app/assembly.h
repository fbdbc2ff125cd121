// Assembles the application and runs it on the main thread until it exits.
#pragma once

namespace hoonk {

// Does not come back while the application runs; returns the exit status asked for (0 from Quit). A failure to
// build or start the application is fatal.
int run();

}  // namespace hoonk
