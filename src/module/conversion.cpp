// The conversion loop: UTF-32 in, PCK wide characters out.
//
// Every character goes the way the reader, the mapping and the policies
// define. Runs of ordinary characters (mapped, or without PCK code while no
// policy is asked for) with room to spare take a fast path that does the
// same per character without the per-character calls; anything special (a
// byte-order mark still to be looked for, an illegal unit, a policy, a hex
// notation candidate, a NUL in string mode, too little room) falls back to
// the character-by-character path. The caller's cursors are stored after
// every completed character or run, so what the host sees between calls is
// the same either way.
#include <cerrno>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>

extern "C" int vok_cpu_has_avx2(void);
#endif

#include "internal.h"
#include "module/pck_map.h"

namespace {

constexpr size_t kUnit = 4;
constexpr uint32_t kQuestionMark = 0x3F;  // pckwchar of '?'

// Most output one unit can make through the policies of this module: four
// hex notations of 24 bytes.
constexpr size_t kScratchSize = 4 * 24;

// Runs f(&out, &outleft) so that a failing writer leaves the caller's
// buffer untouched. With room for the most a policy can write, f writes in
// place and cannot fail for lack of room; with less, it writes into a
// scratch buffer offered with exactly the same room, and what it wrote is
// copied out only when it succeeded.
template <class F>
ssize_t with_room(unsigned char *&out, size_t &outleft, F &&f) {
  if (outleft >= kScratchSize) return f(&out, &outleft);
  unsigned char scratch[kScratchSize];
  unsigned char *s = scratch;
  size_t sleft = outleft;
  const ssize_t r = f(&s, &sleft);
  if (r != -1) {
    const size_t used = static_cast<size_t>(s - scratch);
    if (used > 0) std::memcpy(out, scratch, used);
    out += used;
    outleft = sleft;
  }
  return r;
}

// Writes one pckwchar, four bytes, least significant first; nothing at all
// when fewer than four bytes of room are left.
inline bool write_pckwchar(unsigned char *&out, size_t &outleft, uint32_t v) {
  if (outleft < kUnit) {
    errno = E2BIG;
    return false;
  }
  vok::store_le32(out, v);
  out += kUnit;
  outleft -= kUnit;
  return true;
}

inline uint32_t load_unit_host(const unsigned char *p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store_unit_host(unsigned char *p, uint32_t v) {
  std::memcpy(p, &v, sizeof v);
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the fast path reads and writes units in host order");

struct FastFlags {
  bool non_identical_policy;  // unmappable characters go to the policy
  bool stop_at_nul;           // string mode without CONV_IGNORE_NULL
  bool restore_hex;           // 'I' and 'N' may begin a notation
};

constexpr size_t kBlock = 8;

// The exact per-unit path of the fast loop over units [i, end): converts
// until the first unit that needs the character-by-character path and
// returns its index (end when there is none).
template <bool kLittleEndian, bool kSpecialChecks>
size_t fast_units(const unsigned char *in, unsigned char *out, size_t i,
                  size_t end, FastFlags flags, uint64_t &questions) {
  const uint16_t *flat = vok::ucs2_to_pckwchar_flat;
  for (; i < end; ++i) {
    uint32_t u = load_unit_host(in + i * kUnit);
    if (!kLittleEndian) u = __builtin_bswap32(u);
    if (kSpecialChecks) {
      if ((u == 0 && flags.stop_at_nul) ||
          ((u == 'I' || u == 'N') && flags.restore_hex)) {
        break;
      }
    }
    uint32_t v;
    if (u < 0x10000) {
      v = flat[u];
      if (v >= vok::kFlatNoPck) {
        if (v == vok::kFlatIllegal || flags.non_identical_policy) break;
        v = kQuestionMark;
        ++questions;
      }
    } else {
      if (u > 0x10FFFF || flags.non_identical_policy) break;
      v = kQuestionMark;
      ++questions;
    }
    store_unit_host(out + i * kUnit, v);
  }
  return i;
}

#if defined(__x86_64__)
// Converts whole blocks of little-endian units, the table lookups gathered
// eight at a time, and stops before the first block that holds anything but
// BMP characters (astral characters, illegal values, or characters without
// PCK code while a policy is asked for); returns the number of units
// converted. Characters without PCK code become '?' and are counted in
// `questions`. A block is written only once it is known to be clean, so
// nothing lands past what is reported. With `stream`, blocks that fall on a
// 32-byte boundary are written past the cache.
__attribute__((target("avx2"))) size_t clean_blocks_avx2(
    const unsigned char *in, unsigned char *out, size_t blocks, bool policy,
    bool stream, uint64_t &questions) {
  const int *flat = reinterpret_cast<const int *>(vok::ucs2_to_pckwchar_flat);
  const __m256i high = _mm256_set1_epi32(static_cast<int>(0xFFFF0000u));
  const __m256i low16 = _mm256_set1_epi32(0xFFFF);
  const __m256i no_pck_marker = _mm256_set1_epi32(vok::kFlatNoPck);
  const __m256i illegal_marker = _mm256_set1_epi32(vok::kFlatIllegal);
  const __m256i question = _mm256_set1_epi32(kQuestionMark);
  const __m256i all = _mm256_set1_epi32(-1);
  uint64_t q = 0;
  size_t b = 0;
  for (; b < blocks; ++b) {
    const __m256i u = _mm256_loadu_si256(
        reinterpret_cast<const __m256i *>(in + b * kBlock * kUnit));
    if (!_mm256_testz_si256(u, high)) break;
    // Each lane reads two table entries; U+FFFF, the last one, is masked
    // out so that no read passes the end of the table. Its lane keeps
    // 0xFFFF, the marker of an illegal value.
    const __m256i mask = _mm256_xor_si256(_mm256_cmpeq_epi32(u, low16), all);
    __m256i v = _mm256_mask_i32gather_epi32(low16, flat, u, mask, 2);
    v = _mm256_and_si256(v, low16);
    const __m256i no_pck = _mm256_cmpeq_epi32(v, no_pck_marker);
    __m256i stop = _mm256_cmpeq_epi32(v, illegal_marker);
    if (policy) stop = _mm256_or_si256(stop, no_pck);
    if (!_mm256_testz_si256(stop, stop)) break;
    v = _mm256_blendv_epi8(v, question, no_pck);
    q += static_cast<unsigned>(
        __builtin_popcount(_mm256_movemask_ps(_mm256_castsi256_ps(no_pck))));
    unsigned char *dst = out + b * kBlock * kUnit;
    if (stream && (reinterpret_cast<uintptr_t>(dst) & 31) == 0) {
      _mm256_stream_si256(reinterpret_cast<__m256i *>(dst), v);
    } else {
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst), v);
    }
  }
  questions += q;
  return b * kBlock;
}
#endif

// Outputs at least this large are written past the cache: the host reads
// them once, later, and the cache is better kept for the table.
constexpr size_t kStreamUnits = size_t{1} << 19;

template <bool kLittleEndian, bool kSpecialChecks>
size_t fast_run(const unsigned char *in, unsigned char *out, size_t units,
                FastFlags flags, uint64_t &questions) {
#if defined(__x86_64__)
  if (kLittleEndian && !kSpecialChecks && units >= kBlock &&
      vok_cpu_has_avx2() != 0) {
    const bool stream = units >= kStreamUnits;
    size_t i = 0;
    if (stream && (reinterpret_cast<uintptr_t>(out) & 3) == 0) {
      // Bring the output to a 32-byte boundary unit by unit.
      const size_t head =
          ((32 - (reinterpret_cast<uintptr_t>(out) & 31)) & 31) / kUnit;
      i = fast_units<kLittleEndian, kSpecialChecks>(in, out, 0, head, flags,
                                                    questions);
      if (i < head) return i;
    }
    while (i < units) {
      i += clean_blocks_avx2(in + i * kUnit, out + i * kUnit,
                             (units - i) / kBlock, flags.non_identical_policy,
                             stream, questions);
      // Whatever stopped the blocks is dealt with unit by unit.
      const size_t end = units - i < kBlock ? units : i + kBlock;
      const size_t stop = fast_units<kLittleEndian, kSpecialChecks>(
          in, out, i, end, flags, questions);
      if (stop < end) {
        i = stop;
        break;
      }
      i = end;
    }
    if (stream) _mm_sfence();
    return i;
  }
#endif
  return fast_units<kLittleEndian, kSpecialChecks>(in, out, 0, units, flags,
                                                   questions);
}

size_t fast_dispatch(const icv_state *cd, const unsigned char *in,
                     unsigned char *out, size_t units, FastFlags flags,
                     uint64_t &questions) {
  const bool special = flags.stop_at_nul || flags.restore_hex;
  if (cd->little_endian == 1) {
    return special ? fast_run<true, true>(in, out, units, flags, questions)
                   : fast_run<true, false>(in, out, units, flags, questions);
  }
  return special ? fast_run<false, true>(in, out, units, flags, questions)
                 : fast_run<false, false>(in, out, units, flags, questions);
}

// Converts the code point u (delivered by the reader, so legal) at the
// working cursors. Returns false with errno set when it cannot be output.
bool convert_code_point(uint32_t u, unsigned char **in, unsigned char *&out,
                        size_t &outleft, icv_state *cd) {
  const bool policy = (cd->behavior & CONV_NON_IDENTICAL_MASK) != 0;
  auto non_identical = [&]() {
    return with_room(out, outleft, [&](unsigned char **o, size_t *ol) {
             return __icv_non_identical(in, o, ol, cd, static_cast<int>(kUnit));
           }) != -1;
  };

  if (u >= 0x10000) {
    if (policy) return non_identical();
    if (!write_pckwchar(out, outleft, kQuestionMark)) return false;
    ++cd->irreversible_count;
    return true;
  }
  const uint16_t e = _vok_ucs2_to_euc16(static_cast<uint16_t>(u));
  if (e == 0xFFFF) {
    if (policy) return non_identical();
    // Counted before the write: a retry after E2BIG counts it again.
    ++cd->irreversible_count;
    return write_pckwchar(out, outleft, kQuestionMark);
  }
  const uint32_t v = vok::euc16_to_pckwchar(e);
  if (v == vok::kNoPckCode) {
    if (policy) return non_identical();
    if (!write_pckwchar(out, outleft, kQuestionMark)) return false;
    ++cd->irreversible_count;
    return true;
  }
  return write_pckwchar(out, outleft, v);
}

}  // namespace

namespace vok {

size_t convert(icv_state *cd, char **inbuf, size_t *inbytesleft, char **outbuf,
               size_t *outbytesleft, bool fast) {
  if (inbuf == nullptr || *inbuf == nullptr) {
    _icv_reset_unicode(cd);
    cd->replacement_char = '?';
    return 0;
  }
  auto *in = reinterpret_cast<unsigned char *>(*inbuf);
  size_t inleft = *inbytesleft;
  auto *out = reinterpret_cast<unsigned char *>(*outbuf);
  size_t outleft = *outbytesleft;
  if (inleft == 0) return static_cast<size_t>(cd->irreversible_count);

  const uint32_t behavior = cd->behavior;
  const FastFlags flags{
      (behavior & CONV_NON_IDENTICAL_MASK) != 0,
      cd->string_mode == 1 && (behavior & CONV_IGNORE_NULL) == 0,
      (behavior & CONV_RESTORE_HEX_MASK) != 0,
  };
  auto commit = [&]() {
    *inbuf = reinterpret_cast<char *>(in);
    *inbytesleft = inleft;
    *outbuf = reinterpret_cast<char *>(out);
    *outbytesleft = outleft;
  };

  for (;;) {
    if (fast && cd->bom_checked == 1) {
      const size_t units = (inleft < outleft ? inleft : outleft) / kUnit;
      if (units > 0) {
        uint64_t questions = 0;
        const size_t done = fast_dispatch(cd, in, out, units, flags, questions);
        if (done > 0) {
          in += done * kUnit;
          inleft -= done * kUnit;
          out += done * kUnit;
          outleft -= done * kUnit;
          cd->irreversible_count += questions;
          commit();
          if (inleft == 0) return static_cast<size_t>(cd->irreversible_count);
        }
      }
    }

    // One unit, character by character, on working copies of the cursors.
    unsigned char *rin = in;
    size_t rinleft = inleft;
    unsigned char *rout = out;
    size_t routleft = outleft;
    uint32_t u = 0;
    const ssize_t r =
        with_room(rout, routleft, [&](unsigned char **o, size_t *ol) {
          return read_unicode(&u, &rin, &rinleft, o, ol, cd);
        });
    if (r == -1) return static_cast<size_t>(-1);
    if (r != 0) {
      if (u == 0 && flags.stop_at_nul) {
        // The NUL ends a string conversion; it stays unconsumed.
        return static_cast<size_t>(cd->irreversible_count);
      }
      if (!convert_code_point(u, &rin, rout, routleft, cd)) {
        return static_cast<size_t>(-1);
      }
    }
    in = rin;
    inleft = rinleft;
    out = rout;
    outleft = routleft;
    commit();
    if (inleft == 0) return static_cast<size_t>(cd->irreversible_count);
  }
}

}  // namespace vok

extern "C" size_t _icv_iconv(void *cd, char **inbuf, size_t *inbytesleft,
                             char **outbuf, size_t *outbytesleft) {
  return vok::convert(static_cast<icv_state *>(cd), inbuf, inbytesleft, outbuf,
                      outbytesleft, true);
}
