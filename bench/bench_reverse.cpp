// The way back, side by side: the wchar_t-PCK to UTF-8 module (linked,
// called through _icv_iconv) on PCK wide characters against the system
// iconv's CP932 to UTF-8 on the same text as Shift_JIS bytes. The text is
// the benchmark's Japanese mix; its Shift_JIS form comes from the system
// iconv and is turned into pckwchar values by the arithmetic of
// vok_pckwchar.h. Figures are medians of interleaved rounds.
//
//   vok_bench_reverse [characters] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "corpus.h"
#include "vok_iconv.h"
#include "vok_pckwchar.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0)
      .count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
  const size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 4u << 20;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
  const corpus::Pools pools = corpus::make_pools();
  const std::vector<uint32_t> text = corpus::japanese(pools, n, 1);
  const std::vector<unsigned char> utf32 = corpus::le_bytes(text);

  // Shift_JIS bytes from the system iconv, then the pckwchar of each code.
  std::vector<unsigned char> sjis(text.size() * 2);
  size_t sjis_len = sjis.size();
  corpus::Iconv to_cp932("CP932", "UTF-32LE");
  if (!to_cp932.convert(utf32.data(), utf32.size(), sjis.data(), sjis_len)) {
    std::fprintf(stderr, "bench_reverse: CP932 rejects the text\n");
    return 2;
  }
  sjis.resize(sjis_len);
  std::vector<unsigned char> pck;
  pck.reserve(text.size() * 4);
  for (size_t i = 0; i < sjis.size();) {
    uint32_t code = sjis[i];
    if (code >= 0x80 && !(code >= 0xA1 && code <= 0xDF)) {
      code = code << 8 | sjis[i + 1];
      ++i;
    }
    ++i;
    const uint32_t w = vok_sjis_to_pckwchar(code);
    for (int k = 0; k < 4; ++k)
      pck.push_back(static_cast<unsigned char>(w >> (8 * k)));
  }

  std::vector<unsigned char> out_module(text.size() * 4 + 16);
  std::vector<unsigned char> out_glibc(text.size() * 4 + 16);
  size_t len_module = 0, len_glibc = 0;
  iconv_t glibc = iconv_open("UTF-8", "CP932");
  void *cd = _icv_open();
  if (glibc == reinterpret_cast<iconv_t>(-1) ||
      cd == reinterpret_cast<void *>(-1))
    return 2;

  std::vector<double> t_module, t_glibc;
  for (int r = 0; r < rounds; ++r) {
    {
      char *ip = reinterpret_cast<char *>(pck.data());
      size_t il = pck.size();
      char *op = reinterpret_cast<char *>(out_module.data());
      size_t ol = out_module.size();
      const auto t0 = std::chrono::steady_clock::now();
      const size_t res = _icv_iconv(cd, &ip, &il, &op, &ol);
      t_module.push_back(seconds_since(t0));
      if (res == static_cast<size_t>(-1) || il != 0) return 2;
      len_module = out_module.size() - ol;
      _icv_iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    {
      char *ip = reinterpret_cast<char *>(sjis.data());
      size_t il = sjis.size();
      char *op = reinterpret_cast<char *>(out_glibc.data());
      size_t ol = out_glibc.size();
      iconv(glibc, nullptr, nullptr, nullptr, nullptr);
      const auto t0 = std::chrono::steady_clock::now();
      const size_t res = iconv(glibc, &ip, &il, &op, &ol);
      t_glibc.push_back(seconds_since(t0));
      if (res == static_cast<size_t>(-1) || il != 0) return 2;
      len_glibc = out_glibc.size() - ol;
    }
  }
  _icv_close(cd);
  iconv_close(glibc);

  const bool same =
      len_module == len_glibc &&
      std::memcmp(out_module.data(), out_glibc.data(), len_module) == 0;
  const double m = median(t_module), g = median(t_glibc);
  std::printf("wchar_t-PCK -> UTF-8, %zu characters, median of %d rounds\n",
              text.size(), rounds);
  std::printf("  module             %8.1f Mchar/s\n", text.size() / m / 1e6);
  std::printf("  glibc CP932->UTF-8 %8.1f Mchar/s\n", text.size() / g / 1e6);
  std::printf("  module / glibc     %8.2fx\n", g / m);
  std::printf("  same UTF-8 as glibc: %s\n", same ? "yes" : "no");
  return same ? 0 : 1;
}
