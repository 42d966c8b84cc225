// The conversion loop of the UTF-32 to EUC wide-character module: the loop
// of the modules that read UTF-32 (utf32_input/utf32_loop.h) with EUC wide
// characters as its target. Every euc16 code has an eucwchar, so only code
// points without euc16 code and those from U+10000 up have no code. Runs of
// ordinary characters take the plain portable kernel over the flat BMP ->
// eucwchar table.
#include "utf32_to_euc/conversion.h"
#include "utf32_input/utf32_kernel.h"
#include "utf32_input/utf32_loop.h"
#include "utf32_to_euc/euc_map.h"

namespace vok {
namespace {

struct EucFlat {
  static constexpr const uint32_t *table = ucs2_to_eucwchar_flat;
  static constexpr uint32_t kNoCode = kFlatNoEuc;
  static constexpr uint32_t kIllegal = kFlatEucIllegal;
};

struct EucTarget {
  // euc16_to_eucwchar never gives it: an eucwchar has neither bit 30 nor 31.
  static constexpr uint32_t kNoCode = kFlatNoEuc;

  static uint32_t from_euc16(uint16_t e) { return euc16_to_eucwchar(e); }

  static utf32_input::Kernel kernel(Path path, size_t /*units*/) {
    return euc_path_available(path) && path != Path::kCharacters
               ? utf32_input::plain_kernel<EucFlat>
               : nullptr;
  }
};

}  // namespace

bool euc_path_available(Path path) {
  return path == Path::kCharacters || path == Path::kScalar ||
         path == Path::kBest;
}

size_t euc_convert(icv_state *cd, char **inbuf, size_t *inbytesleft,
                   char **outbuf, size_t *outbytesleft, Path path) {
  return utf32_input::convert<EucTarget>(cd, inbuf, inbytesleft, outbuf,
                                         outbytesleft, path);
}

}  // namespace vok

extern "C" size_t _icv_iconv(void *cd, char **inbuf, size_t *inbytesleft,
                             char **outbuf, size_t *outbytesleft) {
  return vok::euc_convert(static_cast<icv_state *>(cd), inbuf, inbytesleft,
                          outbuf, outbytesleft, vok::Path::kBest);
}
