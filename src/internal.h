// Declarations shared by the three source units but not exported from the
// shared object: the module's own routines that the tests reach through the
// internal static library.
#ifndef VOK_INTERNAL_H
#define VOK_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "vok_iconv.h"

#define VOK_LOCAL __attribute__((visibility("hidden")))

extern "C" {

// Module unit: descriptor reset and the UTF-32 reader.
VOK_LOCAL void _icv_reset_unicode(icv_state *cd);
VOK_LOCAL ssize_t read_unicode(uint32_t *code, unsigned char **inbuf,
                               size_t *inbytesleft, unsigned char **outbuf,
                               size_t *outbytesleft, icv_state *cd);

// Module unit: UTF-8 writer behind the Unicode-output encoders.
VOK_LOCAL ssize_t write_unicode(uint32_t code, unsigned char **outbuf,
                                size_t *outbytesleft, icv_state *cd);

// Module unit: character mapping.
VOK_LOCAL uint16_t _vok_ucs2_to_euc16(uint16_t code);
VOK_LOCAL uint16_t lookuptbl(uint16_t jis212);

}  // extern "C"

#endif  // VOK_INTERNAL_H
