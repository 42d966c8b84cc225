// UTF-8 to EUC wide characters: the loop and kernels of the modules that
// read UTF-8 over the EUC target's mapping and flat table.
#include "utf8_input/module.h"

VOK_UTF8_MODULE(EucMap)
