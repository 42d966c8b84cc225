// The UTF-8 reader of the modules that read UTF-8, character by character:
// the definition that the fast path's kernels must match.
#ifndef VOK_UTF8_INPUT_UTF8_READER_H
#define VOK_UTF8_INPUT_UTF8_READER_H

#include <cstddef>
#include <cstdint>

#include "internal.h"

extern "C" {

// Takes the next sequence of the input. Returns its length (1 to 4) with
// the code point in *code; 0 when it made progress without a character (an
// illegal unit or an incomplete tail handled by policy, a hex notation
// restored); -1 with errno EILSEQ, EINVAL or E2BIG and all four cursors as
// they were.
VOK_LOCAL ssize_t read_utf8(uint32_t *code, unsigned char **inbuf,
                            size_t *inbytesleft, unsigned char **outbuf,
                            size_t *outbytesleft, icv_state *cd);

}  // extern "C"

#endif  // VOK_UTF8_INPUT_UTF8_READER_H
