// Hoonk: a back-to-work companion in the tray. The command line is not read.
#include "app/assembly.h"

int main() { return hoonk::run(); }
