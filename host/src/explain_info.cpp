// The module's first mapping stage, for the --explain view of icvconv.
// Linked from the internal static library; the conversion itself always
// goes through the loaded module.

#include "explain_info.h"

#include "internal.h"

unsigned explain_euc16(unsigned code) {
  if (code > 0xFFFF) return 0xFFFF;
  return _vok_ucs2_to_euc16(static_cast<uint16_t>(code));
}

unsigned explain_ibm_lookup(unsigned jis212) {
  return lookuptbl(static_cast<uint16_t>(jis212));
}
