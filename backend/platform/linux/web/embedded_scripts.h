// Scripts the window runs in its page, kept as .js files beside this one and compiled in by CMake
// (embedded_script.cc.in). Constant; any thread.
#pragma once

namespace hoonk::linux {

// deliver_to_page.js: the body of the function that hands a back-end message to the page's listeners.
extern const char kDeliverToPageScript[];

}  // namespace hoonk::linux
