// Which ways through runs of ordinary characters the modules that read
// UTF-8 can take on this build and CPU.
#include "utf8_input/conversion.h"

namespace vok {

bool utf8_path_available(Path path) {
  switch (path) {
    case Path::kCharacters:
    case Path::kScalar:
    case Path::kBest:
      return true;
    case Path::kAvx2:
    case Path::kAvx512:
      return false;
  }
  return false;
}

}  // namespace vok
