"""The codecs against icvconv and Python's codec protocol.

Run with VOK_ICVHOST_LIBRARY naming the build's libicvhost, ICV_MODULE_PATH
its modules and ICVCONV its icvconv (scripts/test.sh sets them)."""
import codecs
import io
import os
import subprocess
import tempfile
import unittest

import vok_iconv

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
SAMPLE = open(os.path.join(ROOT, "samples", "sample.txt"), "rb").read()
PCK = open(os.path.join(ROOT, "samples", "sample.pckwchar"), "rb").read()
BACK = open(os.path.join(ROOT, "samples", "sample.roundtrip.txt"),
            "rb").read().decode("utf-8")
TEXT = SAMPLE.decode("utf-8")
ICVCONV = os.environ.get("ICVCONV", "icvconv")
# Python's handler name and the icvconv options of the same policy.
POLICIES = {"replace": ["--illegal=replace", "--unmappable=replace"],
            "ignore": ["-c"]}
ILLEGAL = b"\xff\xff\xff\xff"


def icvconv(args, data):
    run = subprocess.run([ICVCONV] + args, input=data, capture_output=True)
    return run.stdout


def unmappable_unit(name):
    """A legal unit of the wide-character form without a character."""
    units = b"".join(v.to_bytes(4, "little") for v in range(0x80, 0x4000))
    found = []

    def first(exc):
        if exc.reason.startswith("no code"):
            found.append(units[exc.start:exc.end])
        return ("", exc.end)

    codecs.register_error("vok_iconv_find", first)
    units.decode(name, "vok_iconv_find")
    return found[0]


class Names(unittest.TestCase):
    def test_every_spelling(self):
        for name in ("wchar_t-pck", "WCHAR_T-PCK", "WCHAR-T-PCK",
                     "wchar_t_PCK"):
            self.assertEqual(codecs.lookup(name).name, "wchar_t-pck")
        self.assertEqual(codecs.lookup("WCHAR-T-EUCJP").name,
                         "wchar_t-eucjp")
        self.assertEqual(vok_iconv.codec_names(),
                         ["wchar_t-pck", "wchar_t-eucjp", "pck",
                          "eucjp-locale"])


class AgainstIcvconv(unittest.TestCase):
    def test_sample_both_ways(self):
        self.assertEqual(TEXT.encode("wchar_t-pck", "replace"), PCK)
        self.assertEqual(PCK.decode("wchar_t-pck"), BACK)

    def test_bytes_like_input(self):
        # Read in place whatever buffer holds the units; an error still
        # names the bytes.
        for data in (bytearray(PCK), memoryview(PCK), memoryview(PCK)[4:]):
            with self.subTest(kind=type(data).__name__, size=len(data)):
                self.assertEqual(codecs.decode(data, "wchar_t-pck"),
                                 PCK[len(PCK) - len(data):].decode(
                                     "wchar_t-pck"))
        units = memoryview(b"A\0\0\0" + ILLEGAL).cast("I")
        with self.assertRaises(UnicodeDecodeError) as cm:
            codecs.decode(units, "wchar_t-pck")
        self.assertEqual((cm.exception.object, cm.exception.start),
                         (b"A\0\0\0" + ILLEGAL, 4))

    def test_policies_byte_for_byte(self):
        utf32 = b"\xff\xfe\x00\x00" + (
            "A\u3042\u00e9\ud800\u20ac\ufeffZ".encode("utf-32-le",
                                                     "surrogatepass"))
        for name, cut in (("wchar_t-pck", "wchar_t-PCK"),
                          ("wchar_t-eucjp", "wchar_t-eucJP")):
            wide = (TEXT.encode(name, "replace") + ILLEGAL +
                    unmappable_unit(name) + b"A\x00\x00\x00")
            for errors, opts in POLICIES.items():
                with self.subTest(name=name, errors=errors):
                    want = icvconv(["-f", cut, "-t", "UTF-8"] + opts,
                                   wide + b"B\x00")
                    got = (wide + b"B\x00").decode(name, errors)
                    self.assertEqual(got.encode("utf-8"), want)
                    want = icvconv(["-f", "UTF-32", "-t", cut] + opts, utf32)
                    text = utf32[4:].decode("utf-32-le", "surrogatepass")
                    self.assertEqual(text.encode(name, errors), want)


class Errors(unittest.TestCase):
    def test_decode_offsets(self):
        bad = unmappable_unit("wchar_t-pck")
        for data, start, end in ((b"A\0\0\0" + ILLEGAL + b"B\0\0\0", 4, 8),
                                 (b"A\0\0\0B\0\0\0" + bad, 8, 12),
                                 (b"A\0\0\0" + bad + ILLEGAL, 4, 8),
                                 (b"A\0\0\0B\0", 4, 6)):
            with self.subTest(data=data):
                with self.assertRaises(UnicodeDecodeError) as cm:
                    data.decode("wchar_t-pck")
                self.assertEqual((cm.exception.start, cm.exception.end),
                                 (start, end))
                self.assertEqual(cm.exception.object, data)

    def test_encode_offsets(self):
        for text, start in (("ab\u00e9c", 2), ("\ud800x", 0),
                            ("x" * 5000 + "\u20ac", 5000), ("\ufeff", 0)):
            with self.subTest(start=start):
                with self.assertRaises(UnicodeEncodeError) as cm:
                    text.encode("wchar_t-pck")
                self.assertEqual((cm.exception.start, cm.exception.end),
                                 (start, start + 1))

    def test_python_handlers(self):
        bad = b"A\0\0\0\x80\xff\xff\xff"
        self.assertEqual(bad.decode("wchar_t-pck", "backslashreplace"),
                         "A\\x80\\xff\\xff\\xff")
        self.assertEqual(bad.decode("wchar_t-pck", "surrogateescape"),
                         "A\udc80\udcff\udcff\udcff")
        self.assertEqual("a\u00e9b".encode("wchar_t-pck", "xmlcharrefreplace"),
                         "a&#233;b".encode("wchar_t-pck"))
        self.assertEqual("a\udc80".encode("wchar_t-pck", "surrogateescape"),
                         b"a\0\0\0\x80")
        seen = []

        def handler(exc):
            seen.append((exc.start, exc.end))
            return ("<>", exc.end)

        codecs.register_error("vok_iconv_test", handler)
        self.assertEqual("x\u00e9y\u20ac".encode("wchar_t-pck",
                                                 "vok_iconv_test"),
                         "x<>y<>".encode("wchar_t-pck"))
        self.assertEqual(seen, [(1, 2), (3, 4)])
        # Errors far apart, the second beyond the windows the first one
        # restarted, found where they are both ways.
        del seen[:]
        long = "x" * 3000 + "\u00e9" + "y" * 7000 + "\u20ac" + "z"
        self.assertEqual(long.encode("wchar_t-pck", "vok_iconv_test"),
                         long.replace("\u00e9", "<>").replace(
                             "\u20ac", "<>").encode("wchar_t-pck"))
        self.assertEqual(seen, [(3000, 3001), (10001, 10002)])
        data = ("x" * 3000).encode("wchar_t-pck") + ILLEGAL + \
            ("y" * 7000).encode("wchar_t-pck") + ILLEGAL
        del seen[:]
        self.assertEqual(data.decode("wchar_t-pck", "vok_iconv_test"),
                         "x" * 3000 + "<>" + "y" * 7000 + "<>")
        self.assertEqual(seen, [(12000, 12004), (40004, 40008)])
        # A handler that uses the codec itself, while the call it settles
        # is still going on.
        codecs.register_error(
            "vok_iconv_nested",
            lambda exc: (b"B\0\0\0".decode("wchar_t-pck"), exc.end))
        self.assertEqual((b"A\0\0\0" + ILLEGAL + b"C\0\0\0").decode(
            "wchar_t-pck", "vok_iconv_nested"), "ABC")


class Streams(unittest.TestCase):
    def test_pieces_cut_anywhere(self):
        for size in (1, 2, 3, 5, 4096):
            pieces = [PCK[i:i + size] for i in range(0, len(PCK), size)]
            self.assertEqual("".join(codecs.iterdecode(pieces, "wchar_t-pck")),
                             BACK)
        self.assertEqual(b"".join(codecs.iterencode(iter(BACK),
                                                    "wchar_t-pck")), PCK)

    def test_cut_unit_at_end(self):
        dec = codecs.getincrementaldecoder("wchar_t-pck")()
        self.assertEqual(dec.decode(b"A\0\0\0B\0"), "A")
        self.assertEqual(dec.getstate(), (b"B\0", 0))
        with self.assertRaises(UnicodeDecodeError):
            dec.decode(b"", final=True)

    def test_text_file_tell_seek(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "t")
            with open(path, "w", encoding="wchar_t-pck", newline="") as f:
                f.write(BACK)
            with open(path, "rb") as f:
                self.assertEqual(f.read(), PCK)
            with open(path, encoding="wchar_t-pck", newline="") as f:
                head = f.read(7)
                mark = f.tell()
                rest = f.read()
                f.seek(mark)
                self.assertEqual(f.read(), rest)
                self.assertEqual(head + rest, BACK)

    def test_stream_reader(self):
        reader = codecs.getreader("wchar_t-pck")(io.BytesIO(PCK))
        self.assertEqual(reader.read(), BACK)


class Corpus(unittest.TestCase):
    def test_round_trip(self):
        text = "".join(chr(c) for c in range(0x3041, 0x3097)) * 50 + BACK
        for name in vok_iconv.codec_names():
            data = text.encode(name, "replace")
            self.assertEqual(data.decode(name).encode(name), data)


if __name__ == "__main__":
    unittest.main()
