// The routes of a locale's byte form (PCK, eucJP): the bytes reach
// anything else only through the locale's own module to its wide
// characters, and are written only by the module from them, so that every
// code of the locale comes through, also those without a Unicode
// character:
//
//   FROM bytes   module FROM_TO_W, then the route from W to TO;
//   TO bytes     the route from FROM to W, then module W_TO_TO;
//
// both for PCK to eucJP. W is the locale's wide form (wchar_t-PCK,
// wchar_t-eucJP), the route between is the pipeline's own.
//
// A notation is restored only by the stage that writes the final bytes
// (one restored earlier would be a raw byte in a stream of four-byte
// units); a character cut by the end of the input is replaced only by the
// stage that reads the input (the later ones get whole characters).
#ifndef ICVCONV_LOCALE_CHAIN_H
#define ICVCONV_LOCALE_CHAIN_H

#include <string>

#include "options.h"
#include "pipeline.h"

namespace icvconv {

// F, T: canonical names. 1 built into *p, 0 neither is a byte form with a
// module to or from its wide form, -1 it is but the route fails (*why).
int build_locale_chain(const options &o, const std::string &F,
                       const std::string &T, pipeline *p, std::string *why);

}  // namespace icvconv

#endif  // ICVCONV_LOCALE_CHAIN_H
