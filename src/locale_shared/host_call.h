// The body of _icv_iconv that the loops of the locales' byte forms share,
// both ways: a call with no input resets the descriptor; any other call
// works on copies of the host's four cursors and stores them back after
// every character or run, so that after a failure they stand at the start
// of the unit that failed.
#ifndef VOK_LOCALE_SHARED_HOST_CALL_H
#define VOK_LOCALE_SHARED_HOST_CALL_H

#include "internal.h"

namespace vok::locale_shared {

// Working copies of the host's cursors, and the two settings that stop a
// fast path: a NUL ends a string, a restore bit asks for notations.
struct HostCall {
  unsigned char *in;
  size_t inleft;
  unsigned char *out;
  size_t outleft;
  bool stop_at_nul;
  bool restore;
};

// What a loop's step did with the character or unit at the cursors.
enum class Stepped { kDone, kEndOfString, kFailed };

// Runs the fast path (when fast) and then `step(h)` until the input is used
// up, `step` ends the string or fails. The fast path is
// `run_fast.template operator()<kSpecials>(h)`, compiled once with the tests
// of a NUL and a notation start (kSpecials) and once without, for calls
// that need neither. The result is the running count, or -1 with errno set
// by the step.
template <class FastRun, class Step>
size_t host_call(icv_state *cd, char **inbuf, size_t *inbytesleft,
                 char **outbuf, size_t *outbytesleft, bool fast,
                 FastRun &&run_fast, Step &&step) {
  if (inbuf == nullptr || *inbuf == nullptr) {
    // End of input: the output has no shift state, so a reset writes
    // nothing.
    _icv_reset_unicode(cd);
    return 0;
  }
  HostCall h{reinterpret_cast<unsigned char *>(*inbuf),
             *inbytesleft,
             reinterpret_cast<unsigned char *>(*outbuf),
             *outbytesleft,
             cd->string_mode == 1 && (cd->behavior & CONV_IGNORE_NULL) == 0,
             (cd->behavior & CONV_RESTORE_HEX_MASK) != 0};
  auto commit = [&]() {
    *inbuf = reinterpret_cast<char *>(h.in);
    *inbytesleft = h.inleft;
    *outbuf = reinterpret_cast<char *>(h.out);
    *outbytesleft = h.outleft;
  };
  while (h.inleft > 0) {
    if (fast) {
      if (h.restore || h.stop_at_nul) {
        run_fast.template operator()<true>(h);
      } else {
        run_fast.template operator()<false>(h);
      }
      commit();
      if (h.inleft == 0) break;
    }
    const Stepped s = step(h);
    if (s == Stepped::kFailed) return static_cast<size_t>(-1);
    // In string mode a NUL ends the string and stays unconsumed.
    if (s == Stepped::kEndOfString) break;
    commit();
  }
  return cd->irreversible_count;
}

}  // namespace vok::locale_shared

#endif  // VOK_LOCALE_SHARED_HOST_CALL_H
