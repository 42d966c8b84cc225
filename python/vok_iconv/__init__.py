"""Python codecs for the conversions of the vok_iconv module family.

Importing the package registers a codec search function, after which the
family's names work wherever Python takes an encoding name:

    import vok_iconv
    data = "日本語".encode("wchar_t-pck")
    text = data.decode("wchar_t-PCK")
    with open(path, encoding="wchar_t-pck") as f: ...
    text = data.decode("pck")            # PCK bytes
    data = text.encode("eucjp-locale")   # the eucJP locale's bytes

The conversions run in libicvhost: the system's (by its soname), or the
file named by the absolute path in VOK_ICVHOST_LIBRARY.
"""
import codecs

from . import _codec, _host, _names

__all__ = ["CONVERSIONS", "codec_names"]
__version__ = "1.0.0"

CONVERSIONS = _names.CONVERSIONS
_LIB = _host.load_library()
_TABLE = _names.by_key()


def codec_names():
    """The codec name of every conversion offered."""
    return [conv.name.lower() for conv in CONVERSIONS]


def _search(name):
    conv = _TABLE.get(_names.normalize(name))
    return None if conv is None else _codec.codec_info(_LIB, conv)


codecs.register(_search)
