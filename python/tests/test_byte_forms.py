"""The codecs of the locales' byte forms (pck, eucjp-locale), two modules
one after the other, against icvconv (which chains the same modules) and
Python's codec protocol. Environment as for test_codec.py."""
import codecs
import io
import os
import subprocess
import tempfile
import unittest

import vok_iconv

ICVCONV = os.environ.get("ICVCONV", "icvconv")
POLICIES = {"replace": ["--illegal=replace", "--unmappable=replace"],
            "ignore": ["-c"]}

_LEADS = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
_TRAILS = list(range(0x40, 0x7F)) + list(range(0x80, 0xFD))
# Every PCK code (11471): the alias codes (0xED40, the NEC-selected IBM
# block, the duplicates) and the codes without a Unicode character among
# them.
PCK_CODES = ([bytes([b]) for b in range(0x80)] +
             [bytes([b]) for b in range(0xA1, 0xE0)] +
             [bytes([lead, trail]) for lead in _LEADS for trail in _TRAILS])
_G = range(0xA1, 0xFF)
# Every EUC-JP character: code set 0 with the C1 controls, 1, 2 and 3.
EUC_CODES = ([bytes([b]) for b in range(0x8E)] +
             [bytes([b]) for b in range(0x90, 0xA0)] +
             [bytes([a, b]) for a in _G for b in _G] +
             [bytes([0x8E, b]) for b in _G] +
             [bytes([0x8F, a, b]) for a in _G for b in _G])
# name, icvconv's name, every code, illegal bytes, a cut character.
FORMS = (("pck", "PCK", b"".join(PCK_CODES), b"\x80\xa0\xfd\x81\x39",
          b"\x82"),
         ("eucjp-locale", "eucJP", b"".join(EUC_CODES),
          b"\xa0\xff\x8f\xa1\x41\x8e\x8e", b"\x8f\xa1"))


def icvconv(args, data):
    return subprocess.run([ICVCONV] + args, input=data,
                          capture_output=True).stdout


class Names(unittest.TestCase):
    def test_names(self):
        for spelling, name in (("pck", "pck"), ("PCK", "pck"),
                               ("eucjp-locale", "eucjp-locale"),
                               ("EUCJP_LOCALE", "eucjp-locale"),
                               ("eucJP-locale", "eucjp-locale"),
                               # Python's own, found first.
                               ("eucJP", "euc_jp")):
            self.assertEqual(codecs.lookup(spelling).name, name)


class AgainstIcvconv(unittest.TestCase):
    def test_every_code_under_each_policy(self):
        for name, form, codes, illegal, cut in FORMS:
            data = codes + illegal + codes[:64] + cut
            text = ("A\u3042\u00e9\ud800\u20ac\ufeff\u7e8a\u2460Z" +
                    data.decode(name, "replace"))
            utf32 = b"\xff\xfe\x00\x00" + text.encode("utf-32-le",
                                                      "surrogatepass")
            for errors, opts in POLICIES.items():
                with self.subTest(name=name, errors=errors):
                    want = icvconv(["-f", form, "-t", "UTF-8"] + opts, data)
                    self.assertEqual(data.decode(name, errors).encode("utf-8"),
                                     want)
                    want = icvconv(["-f", "UTF-32", "-t", form] + opts, utf32)
                    self.assertEqual(text.encode(name, errors), want)

    def test_text_round_trip(self):
        for name, form, codes, _, _ in FORMS:
            with self.subTest(name=name):
                text = icvconv(["-f", form, "-t", "UTF-8", "-c"],
                               codes).decode("utf-8")
                data = text.encode(name)
                self.assertEqual(data, icvconv(["-f", "UTF-8", "-t", form],
                                               text.encode("utf-8")))
                self.assertEqual(data.decode(name), text)


class Errors(unittest.TestCase):
    def test_decode_offsets(self):
        # (name, data, start, end): illegal bytes (one unit each), codes
        # without a Unicode character, found by the second module and given
        # as the bytes of the first module's input, and a cut character.
        for name, data, start, end, reason in (
                ("pck", b"A\x82\xa0\x85\x40B", 3, 5, "no code"),
                ("pck", b"\x82\xa0" * 100000 + b"\xeb\x40", 200000, 200002,
                 "no code"),
                ("pck", b"A\x82\xa0\x80\x85\x40", 3, 4, "illegal"),
                ("pck", b"A\x82\x20", 1, 2, "illegal"),
                ("pck", b"A\x82\xa0\x82", 3, 4, "incomplete"),
                ("eucjp-locale", b"A\xa4\xa2\x8f\xb0\xa1\x82", 6, 7,
                 "no code"),
                ("eucjp-locale", b"A\x8f\xa1\x41", 1, 2, "illegal"),
                ("eucjp-locale", b"\xa4\xa2\xff", 2, 3, "illegal"),
                ("eucjp-locale", b"\xa4\xa2\x8f\xb0", 2, 4, "incomplete")):
            with self.subTest(name=name, data=data[-8:], start=start):
                with self.assertRaises(UnicodeDecodeError) as cm:
                    data.decode(name)
                exc = cm.exception
                self.assertEqual((exc.start, exc.end), (start, end))
                self.assertTrue(exc.reason.startswith(reason), exc.reason)
                self.assertEqual(exc.encoding, name)

    def test_encode_offsets(self):
        for name, text, start in (("pck", "a\u3042\u00e9b", 2),
                                  ("pck", "\u3042" * 5000 + "\ud800", 5000),
                                  ("eucjp-locale", "a\u3042\u008e", 2),
                                  ("eucjp-locale", "\u20ac", 0)):
            with self.subTest(name=name, start=start):
                with self.assertRaises(UnicodeEncodeError) as cm:
                    text.encode(name)
                self.assertEqual((cm.exception.start, cm.exception.end),
                                 (start, start + 1))

    def test_python_handlers(self):
        data = b"A\x85\x40\x80\x82\xa0"
        self.assertEqual(data.decode("pck", "backslashreplace"),
                         "A\\x85\\x40\\x80\u3042")
        # surrogateescape takes the byte 0x85 only and goes on at 0x40.
        self.assertEqual(data.decode("pck", "surrogateescape"),
                         "A\udc85@\udc80\u3042")
        self.assertEqual(data.decode("pck", "surrogateescape").encode(
            "pck", "surrogateescape"), data)
        # The second module's error comes before a later one of the first.
        seen = []

        def handler(exc):
            seen.append((exc.start, exc.end, exc.reason[:7]))
            return ("<>", exc.end)

        codecs.register_error("vok_iconv_bytes_test", handler)
        self.assertEqual(data.decode("pck", "vok_iconv_bytes_test"),
                         "A<><>\u3042")
        self.assertEqual(seen, [(1, 3, "no code"), (3, 4, "illegal")])
        self.assertEqual("x\u00e9\u3042".encode("pck", "xmlcharrefreplace"),
                         b"x&#233;\x82\xa0")
        self.assertEqual("\u00e9".encode("eucjp-locale", "backslashreplace"),
                         b"\x8f\xab\xb1")


class Streams(unittest.TestCase):
    def test_pieces_cut_anywhere(self):
        # Pieces cut inside two- and three-byte characters, under the
        # module's replacement too, which would replace a cut character
        # that was not kept back for the next piece.
        for name, _, codes, illegal, cut in FORMS:
            data = codes[:3000] + illegal + codes[-600:] + cut
            for errors in ("replace", "ignore", "surrogateescape"):
                whole = data.decode(name, errors)
                for size in (1, 2, 3, 7, 4096):
                    with self.subTest(name=name, errors=errors, size=size):
                        pieces = [data[i:i + size]
                                  for i in range(0, len(data), size)]
                        self.assertEqual("".join(codecs.iterdecode(
                            pieces, name, errors)), whole)
            text = codes[:3000].decode(name, "ignore")
            self.assertEqual(b"".join(codecs.iterencode(iter(text), name)),
                             text.encode(name))

    def test_cut_character_waits(self):
        dec = codecs.getincrementaldecoder("pck")("replace")
        self.assertEqual(dec.decode(b"A\x82"), "A")
        self.assertEqual(dec.getstate(), (b"\x82", 0))
        self.assertEqual(dec.decode(b"\xa0\x82"), "\u3042")
        self.assertEqual(dec.decode(b"", final=True), "?")
        dec = codecs.getincrementaldecoder("eucjp-locale")()
        self.assertEqual(dec.decode(b"\x8f"), "")
        self.assertEqual(dec.decode(b"\xb0"), "")
        self.assertEqual(dec.decode(b"\xa1A"), "\u4e02A")
        dec.decode(b"\x8f\xb0")
        with self.assertRaises(UnicodeDecodeError) as cm:
            dec.decode(b"", final=True)
        self.assertEqual((cm.exception.start, cm.exception.end), (0, 2))

    def test_text_file_and_stream_classes(self):
        text = b"".join(c for c in PCK_CODES[:3000]).decode("pck", "ignore")
        data = text.encode("pck")
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "t")
            with open(path, "w", encoding="pck", newline="") as f:
                f.write(text)
            with open(path, "rb") as f:
                self.assertEqual(f.read(), data)
            with open(path, encoding="PCK", newline="") as f:
                head = f.read(1001)
                mark = f.tell()
                rest = f.read()
                f.seek(mark)
                self.assertEqual(f.read(), rest)
                self.assertEqual(head + rest, text)
        reader = codecs.getreader("eucjp-locale")(io.BytesIO(
            "A\u3042\u4e02".encode("eucjp-locale")))
        self.assertEqual(reader.read(), "A\u3042\u4e02")
        sink = io.BytesIO()
        codecs.getwriter("pck")(sink).write("A\u3042")
        self.assertEqual(sink.getvalue(), b"A\x82\xa0")


if __name__ == "__main__":
    unittest.main()
