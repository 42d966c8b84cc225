"""The conversions of the family that the codecs offer.

One entry per wide-character or byte form: the codec name, the module
conversions (tocode, fromcode as libicvhost names them; for a byte form two
of them, run one after the other) that encode text into the form and
decode the form back, and the width in bytes of one input unit of the
decoding side (the span an illegal unit of the encoded bytes covers).
The encoding side is always fed UTF-32 (little-endian, after a byte-order
mark of the codec's own), so a character there is one four-byte unit.

A new form is one more entry here; a name in `aliases` is only needed when
it differs from `name` by more than case and the separators "-", "_", " "
and ".", which lookup already ignores.
"""
import collections

Conversion = collections.namedtuple(
    "Conversion", "name aliases encoder decoder unit")

CONVERSIONS = (
    Conversion(name="wchar_t-PCK", aliases=(),
               encoder=("wchar_t-PCK", "UTF-32"),
               decoder=("UTF-32LE", "wchar_t-PCK"), unit=4),
    Conversion(name="wchar_t-eucJP", aliases=(),
               encoder=("wchar_t-eucJP", "UTF-32"),
               decoder=("UTF-32LE", "wchar_t-eucJP"), unit=4),
    # The locales' byte forms reach Unicode only through their wide forms,
    # so that every code of the locale comes through (as in icvconv).
    # Python's own euc_jp codec owns the name eucJP, and codecs.lookup asks
    # it first: the locale's eucJP bytes go by the bridge's EUCJP-LOCALE.
    Conversion(name="PCK", aliases=(),
               encoder=(("wchar_t-PCK", "UTF-32"), ("PCK", "wchar_t-PCK")),
               decoder=(("wchar_t-PCK", "PCK"), ("UTF-32LE", "wchar_t-PCK")),
               unit=1),
    Conversion(name="EUCJP-LOCALE", aliases=(),
               encoder=(("wchar_t-eucJP", "UTF-32"),
                        ("eucJP", "wchar_t-eucJP")),
               decoder=(("wchar_t-eucJP", "eucJP"),
                        ("UTF-32LE", "wchar_t-eucJP")),
               unit=1),
)

# Python's codec for the output of a decoding side's last module.
_TEXT_CODECS = {"utf-8": "utf-8", "utf-32le": "utf-32-le"}


def steps(codes):
    """The module conversions of an encoder or decoder entry, as a tuple of
    (tocode, fromcode) pairs: one pair, or pairs run one after the other."""
    return (codes,) if isinstance(codes[0], str) else tuple(codes)


def text_codec(codes):
    """The Python codec that makes text of the decoder entry's output."""
    return _TEXT_CODECS[steps(codes)[-1][0].lower()]


def normalize(name):
    """The lookup key of a codec name: lower case, every run of characters
    other than letters, digits and "." turned into one "_" (what
    codecs.lookup does before it asks a search function), and "." too."""
    out = []
    sep = False
    for ch in name.lower():
        if ch.isalnum() and ch.isascii():
            if sep and out:
                out.append("_")
            sep = False
            out.append(ch)
        else:
            sep = True
    return "".join(out)


def by_key():
    """Every conversion under the lookup key of its name and aliases."""
    table = {}
    for conv in CONVERSIONS:
        for name in (conv.name,) + tuple(conv.aliases):
            table[normalize(name)] = conv
    return table
