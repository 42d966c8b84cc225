// Chooses the stages of a conversion from FROM to TO.
//
//   1. a module FROM_TO_TO: the module alone (UTF-8 into the modules that
//      read it, for one);
//      else, for a FROM that is UTF-32 in a fixed byte order (UTF-32LE,
//      UTF-32BE, UCS-4, ...) and a module UTF-32_TO_TO: that module alone,
//      fed a byte-order mark of the host's own before each stream, so that
//      the text's own leading U+FEFF is a character (not under --explain,
//      which takes step 2);
//      a plain UTF-32 as TO is iconv(1)'s, a byte-order mark and the
//      system iconv's byte order, and takes step 3 through the system iconv
//      even where a module FROM_TO_UTF-32 exists (plain_utf32_output);
//      else, for a TO of little-endian UTF-32 (UTF-32LE, UCS-4LE) and a
//      module FROM_TO_UTF-32: that module alone, which writes it without a
//      mark (not under --explain, which takes step 3);
//   2. else a module U_TO_TO for a Unicode form U the system iconv can
//      produce from FROM (UTF-32, then UTF-8): the system iconv decodes
//      FROM into U (UTF-32 as UTF-32LE behind a byte-order mark the
//      decoder writes itself, so that the text's own leading U+FEFF is a
//      character), then the module;
//   3. else a module FROM_TO_U (UTF-8, then UTF-32): the module, then the
//      system iconv encodes U into TO (under --explain the module's step
//      alone);
//   4. else two modules FROM_TO_U and V_TO_TO (U, V Unicode forms), with the
//      system iconv turning U into V between them when they differ: a
//      chain between two of the family's own forms.
// Before 2, a locale's byte form on either side (PCK, eucJP) goes through
// its own module to or from its wide characters (locale_chain.h).
// FROM and TO are first turned into their canonical names (names.h).
#ifndef ICVCONV_PIPELINE_H
#define ICVCONV_PIPELINE_H

#include <memory>
#include <string>
#include <vector>

#include "options.h"
#include "stage.h"

namespace icvconv {

class iconv_stage;

struct pipeline {
  std::vector<std::unique_ptr<stage>> stages;
  std::string module_input;  // the module's input encoding
  std::string route;         // the stages, for icvconv -l -v
  // The system iconv's stages, still owned by `stages` (or the pump).
  std::vector<const iconv_stage *> system_stages;
};

// Whether TO names iconv(1)'s UTF-32 (a mark first), which the system iconv
// writes, not the modules' (little-endian, no mark).
bool plain_utf32_output(const std::string &to);

// Builds the stages for the options; false with a message in *why.
bool build_pipeline(const options &o, pipeline *p, std::string *why);

// Appends the module FROM_TO_TO, run with the behaviour word (its explain
// view under --explain); `in_charset` as for module_stage::open. False
// with the loader's message in *why. `mark` 1 or 2: the module reads UTF-32
// of that byte order (little- or big-endian) behind a mark of the host's own.
bool append_module(const options &o, const std::string &from,
                   const std::string &to, const std::string &in_charset,
                   int behavior, pipeline *p, std::string *why, int mark = 0);

}  // namespace icvconv

#endif  // ICVCONV_PIPELINE_H
