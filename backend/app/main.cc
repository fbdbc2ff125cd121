// Hoonk: a back-to-work companion in the tray.
#include "app/assembly.h"
#include "shell/platform.h"

int main(int argc, char** argv) {
  hoonk::prepare_process();
  const hoonk::UiLanguage language = hoonk::set_up_language();
  return hoonk::run(hoonk::parse_launch_options({argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)}),
                    language);
}
