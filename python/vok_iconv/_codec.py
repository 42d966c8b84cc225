"""The codecs module's classes for one conversion of the family."""
import codecs
import threading

from . import _engine


class _Kept(threading.local):
    """One direction per thread for the stateless encode() and decode(),
    reset before each use, so that a call does not open the modules anew;
    a call made while it is in use (from an error handler) gets its own."""

    def __init__(self, make):
        self.make, self.free = make, None

    def run(self, use):
        one, self.free = self.free or self.make(), None
        one.reset()
        try:
            return use(one)
        finally:
            self.free = one


def codec_info(lib, conv):
    """A CodecInfo for `conv` (an entry of _names.CONVERSIONS). Opens each
    direction once, so that a conversion whose modules are not installed is
    a LookupError at lookup and not at first use."""
    _engine.Decoder(lib, conv).decode(b"")
    _engine.Encoder(lib, conv).encode("")

    encoders = _Kept(lambda: _engine.Encoder(lib, conv))
    decoders = _Kept(lambda: _engine.Decoder(lib, conv))

    def encode(text, errors="strict"):
        return encoders.run(lambda e: e.encode(text, errors)), len(text)

    def decode(data, errors="strict"):
        return decoders.run(lambda d: d.decode(data, errors, True))

    class IncrementalEncoder(codecs.IncrementalEncoder):
        def __init__(self, errors="strict"):
            super().__init__(errors)
            self._encoder = _engine.Encoder(lib, conv)

        def encode(self, text, final=False):
            return self._encoder.encode(text, self.errors)

        def reset(self):
            self._encoder.reset()

    class IncrementalDecoder(codecs.BufferedIncrementalDecoder):
        # The buffer holds a cut unit; getstate()/setstate() carry it, as
        # for Python's own UTF-16 and UTF-32 decoders, so text files can
        # tell() and seek().
        def __init__(self, errors="strict"):
            super().__init__(errors)
            self._decoder = _engine.Decoder(lib, conv)

        def _buffer_decode(self, data, errors, final):
            return self._decoder.decode(data, errors, final)

        def reset(self):
            super().reset()
            self._decoder.reset()

    class StreamWriter(codecs.StreamWriter):
        def __init__(self, stream, errors="strict"):
            super().__init__(stream, errors)
            self._encoder = _engine.Encoder(lib, conv)

        def encode(self, text, errors="strict"):
            return self._encoder.encode(text, errors), len(text)

    class StreamReader(codecs.StreamReader):
        def __init__(self, stream, errors="strict"):
            super().__init__(stream, errors)
            self._decoder = _engine.Decoder(lib, conv)

        def decode(self, data, errors="strict"):
            # A cut unit stays in the reader's buffer for the next read.
            return self._decoder.decode(data, errors, False)

    return codecs.CodecInfo(
        name=conv.name.lower(), encode=encode, decode=decode,
        incrementalencoder=IncrementalEncoder,
        incrementaldecoder=IncrementalDecoder,
        streamwriter=StreamWriter, streamreader=StreamReader)
