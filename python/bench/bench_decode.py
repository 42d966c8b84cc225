"""Decoding speed of the wchar_t-pck codec against Python's own utf-32
decoder on the same characters.

The text is the benchmark's Japanese mix (bench/corpus.h: a third ASCII,
then hiragana, level-1 kanji, katakana, punctuation and level-2 kanji in
runs, from the same seeded generator); its pools are taken here from
Python's euc_jp and cp932 codecs instead of the system iconv. Prints the
median rate of each over interleaved rounds and one target line:
wchar_t-pck decoding within 3 x the time of utf-32.

    cd python && VOK_ICVHOST_LIBRARY=$PWD/../build/lib/libicvhost.so.1 \
      ICV_MODULE_PATH=$PWD/../build/modules python3 bench/bench_decode.py [CHARS]
"""
import os
import statistics
import sys
import time

# The package of this tree, not one installed elsewhere.
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import vok_iconv  # noqa: E402,F401 (registers the codecs)

MASK = (1 << 64) - 1


class Rng:
    """splitmix64, as in bench/corpus.h."""

    def __init__(self, seed):
        self.s = seed

    def below(self, n):
        self.s = (self.s + 0x9E3779B97F4A7C15) & MASK
        z = self.s
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return (z ^ (z >> 31)) % n


def rows(first, last):
    pool = []
    for row in range(first, last + 1):
        for col in range(1, 95):
            try:
                ch = bytes((0xA0 + row, 0xA0 + col)).decode("euc_jp")
                ch.encode("cp932")
            except UnicodeError:
                continue
            if len(ch) == 1 and ord(ch) < 0x10000:
                pool.append(ch)
    return pool


def japanese(n, seed=1):
    pools = [None, rows(4, 4), rows(16, 47), rows(5, 5),
             list("\u3001\u3002\u300c\u300d\u30fb\u30fc\uff08\uff09"),
             rows(48, 84)]
    rng = Rng(seed)
    out = []
    cls = 0
    for i in range(n):
        if i == 0 or rng.below(4) == 0:
            r = rng.below(300)
            if r < 100:
                cls = 0
            else:
                k = (r - 100) // 2
                cls = 1 if k < 42 else 2 if k < 74 else 3 if k < 86 else \
                    4 if k < 96 else 5
        if cls == 0:
            r = rng.below(100)
            out.append(" " if r < 16 else "\n" if r < 18 else
                       chr(0x21 + rng.below(0x7F - 0x21)))
        else:
            pool = pools[cls]
            out.append(pool[rng.below(len(pool))])
    return "".join(out)


def main():
    chars = int(sys.argv[1]) if len(sys.argv) > 1 else 1 << 20
    text = japanese(chars)
    pck = text.encode("wchar_t-pck")
    utf32 = text.encode("utf-32-le")
    if pck.decode("wchar_t-pck") != text:
        sys.exit("bench_decode: the text does not come back from wchar_t-pck")
    times = {"wchar_t-pck": [], "utf-32-le": []}
    for _ in range(15):
        for name, data in (("wchar_t-pck", pck), ("utf-32-le", utf32)):
            start = time.perf_counter()
            data.decode(name)
            times[name].append(time.perf_counter() - start)
    med = {k: statistics.median(v) for k, v in times.items()}
    for name, t in med.items():
        print("%-12s %8d chars  %8.1f Mchar/s" % (name, chars,
                                                 chars / t / 1e6))
    ratio = med["wchar_t-pck"] / med["utf-32-le"]
    print("target: wchar_t-pck decoding at most 3x the time of utf-32: "
          "%.2fx %s" % (ratio, "PASS" if ratio <= 3 else "FAIL"))


if __name__ == "__main__":
    main()
