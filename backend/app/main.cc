// Hoonk: a back-to-work companion in the tray. The command line is not read.
#include "app/assembly.h"
#include "shell/platform.h"

int main() {
  hoonk::prepare_process();
  return hoonk::run();
}
