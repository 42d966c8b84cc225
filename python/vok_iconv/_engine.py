"""Both directions of one conversion over libicvhost, with Python's error
handling.

"replace" and "ignore" are the modules' own policies (the output is then
byte for byte what `icvconv --illegal=replace --unmappable=replace` and
`icvconv -c` write).
Every other error handler runs the module in its strict form: a character
without a code in the target is counted and left out
(NON_IDENTICAL_TRANSLIT), illegal input stops the call, and the codec finds
the first such unit, builds the UnicodeError with its offsets and, for a
handler other than "strict", asks codecs.lookup_error for what to put
there. Text without errors never takes that path.
"""
import codecs
import errno

from . import _chain, _host, _locale_bytes, _names

_STRICT = _host.NON_IDENTICAL_TRANSLIT
_POLICIES = {
    "replace": _host.REPLACE_INVALID,
    "ignore": _host.ILLEGAL_DISCARD | _host.NON_IDENTICAL_DISCARD,
}

# Byte-order mark given to the encoding module before the text, so that a
# leading U+FEFF of the text is a character and not taken for a mark.
_BOM = b"\xff\xfe\x00\x00"

# Input of four-byte units is converted a window at a time, so that an
# error costs work in proportion to the window, not to the rest of the
# input: small after an error, doubled with each window without one.
_WINDOW_MIN = 1 << 12
_WINDOW_MAX = 1 << 22


class _Error(Exception):
    """An error position found in the module's input."""

    def __init__(self, start, end, reason):
        super().__init__(reason)
        self.start, self.end, self.reason = start, end, reason


class _Direction:
    """One direction: a descriptor opened on first use, the prologue fed
    to it after each reset, and the width of one input unit."""

    def __init__(self, lib, codes, unit, prologue, target):
        self._lib, self._codes = lib, codes
        self._unit, self._prologue, self._target = unit, prologue, target
        self._cut = _locale_bytes.cut_tail(codes[1], unit)
        self._desc = self._probe = None

    def open(self, behavior):
        desc = _host.Descriptor(self._lib, self._codes[0], self._codes[1],
                                behavior)
        if self._prologue:
            desc.run(self._prologue, 0, len(self._prologue), bytearray())
        return desc

    def probe(self):
        """A descriptor of its own in the strict form, for looking ahead;
        fresh from a reset at each call."""
        if self._probe is None:
            self._probe = self.open(_STRICT)
        else:
            self._restart(self._probe)
        return self._probe

    def _restart(self, desc):
        desc.reset()
        if self._prologue:
            desc.run(self._prologue, 0, len(self._prologue), bytearray())

    def descriptor(self, behavior):
        if self._desc is None:
            self._desc = self.open(behavior)
        else:
            self._desc.set_behavior(behavior)
        return self._desc

    def reset(self):
        if self._desc is not None:
            self._restart(self._desc)

    def _first_unmappable(self, data, lo, hi):
        """The start of the first unit in data[lo:hi] (whole units) that has
        no code in the target, on a descriptor of its own: halves the range
        until one unit is left."""
        probe = self.probe()
        trash = bytearray()
        unit = self._unit
        while hi - lo > unit:
            mid = lo + max(1, (hi - lo) // unit // 2) * unit
            before = probe.irreversible()
            probe.run(data, lo, mid, trash)
            del trash[:]
            if probe.irreversible() != before:
                hi = mid
            else:
                lo = mid
        return lo

    def convert(self, data, errors, final, out, pos=0):
        """Converts data[pos:] (bytes) into out (a bytearray) under the
        error handler `errors`. A generator: it yields each _Error that the
        handler must settle and is sent the position to go on from; it
        returns the position reached (short of len(data) only for a cut
        unit at the end when not final)."""
        behavior = _POLICIES.get(errors, _STRICT)
        desc = self.descriptor(behavior)
        n = len(data)
        # A cut unit at the end waits for the rest while more may come.
        end = n if final else max(pos, n - self._cut(data))
        # Clean text goes in few calls; after an error the windows start
        # small again.
        window = _WINDOW_MAX
        strict = behavior == _STRICT
        while True:
            # Whole units only: a window never cuts one.
            stop = end
            if self._unit == 4 and end - pos > window:
                stop = pos + window
            mark = len(out)
            before = desc.irreversible() if strict else 0
            reached, err = desc.run(data, pos, stop, out)
            if strict and desc.irreversible() != before:
                bad = self._first_unmappable(data, pos, reached)
                del out[mark:]
                desc.run(data, pos, bad, out)
                error = _Error(bad, bad + self._unit,
                               "no code for the character in " + self._target)
            elif err == 0 and stop < end:
                pos = stop
                window = min(window * 2, _WINDOW_MAX)
                continue
            elif err == 0:
                return end
            elif err == errno.EINVAL:
                if not final:
                    return reached
                if errors == "ignore":
                    return n
                error = _Error(reached, n, "incomplete character at end "
                               "of input")
            elif err == errno.EILSEQ:
                error = _Error(reached, min(reached + self._unit, n),
                               "illegal input")
            else:
                raise OSError(err, "conversion failed")
            pos = yield error
            if pos < 0:
                pos += n
            if not 0 <= pos <= n:
                raise IndexError("position %d from error handler out of "
                                 "bounds" % pos)
            end = max(end, pos)
            window = _WINDOW_MIN


def _drive(gen, on_error):
    """Runs a convert() generator, settling each error with on_error (which
    returns the position to go on from)."""
    try:
        error = next(gen)
        while True:
            error = gen.send(on_error(error))
    except StopIteration as stop:
        return stop.value


def _route(lib, codes, unit, prologue, target):
    """The direction over the module conversions `codes` (one, or two one
    after the other): the first is fed `prologue` and reads units of `unit`
    bytes, a later one reads the wide form's four-byte units."""
    steps = _names.steps(codes)
    first = _Direction(lib, steps[0], unit, prologue, target)
    if len(steps) == 1:
        return first
    return _chain.Chain(first, _Direction(lib, steps[1], 4, b"", target))


class Decoder:
    """The encoded form to text."""

    def __init__(self, lib, conv):
        self.name = conv.name.lower()
        self._dir = _route(lib, conv.decoder, conv.unit, b"", "Unicode")
        # The Python codec of the last module's output, the one place where
        # text is made from it.
        self._text = _names.text_codec(conv.decoder)

    def reset(self):
        self._dir.reset()

    def decode(self, data, errors="strict", final=True):
        # Read in place (Python hands a memoryview to a codec's decode);
        # the bytes themselves only for an error.
        if not isinstance(data, bytes) and not (
                isinstance(data, memoryview) and data.contiguous and
                data.itemsize == 1):
            data = bytes(data)
        out = bytearray()
        whole = []  # data as bytes, made for the first error

        def settle(error):
            if not whole:
                whole.append(bytes(data))
            exc = UnicodeDecodeError(self.name, whole[0], error.start,
                                     error.end, error.reason)
            if errors == "strict":
                raise exc
            text, pos = codecs.lookup_error(errors)(exc)
            out.extend(text.encode(self._text, "surrogatepass"))
            return pos

        used = _drive(self._dir.convert(data, errors, final, out), settle)
        return out.decode(self._text, "surrogatepass"), used


class Encoder:
    """Text to the encoded form."""

    def __init__(self, lib, conv):
        self.name = conv.name.lower()
        self._lib, self._conv = lib, conv
        self._dir = _route(lib, conv.encoder, 4, _BOM, conv.name)
        self._replacement = None  # encodes what an error handler returns

    def reset(self):
        self._dir.reset()

    def encode(self, text, errors="strict"):
        data = text.encode("utf-32-le", "surrogatepass")
        out = bytearray()

        def settle(error):
            start, end = error.start // 4, error.end // 4
            reason = error.reason
            if reason == "illegal input":
                reason = "surrogates not allowed"
            exc = UnicodeEncodeError(self.name, text, start, end, reason)
            if errors == "strict":
                raise exc
            rep, pos = codecs.lookup_error(errors)(exc)
            if isinstance(rep, str):
                if self._replacement is None:
                    self._replacement = Encoder(self._lib, self._conv)
                try:
                    rep = self._replacement.encode(rep)
                except UnicodeEncodeError:
                    raise exc from None
            out.extend(rep)
            return pos * 4 if pos >= 0 else (pos + len(text)) * 4

        _drive(self._dir.convert(data, errors, True, out), settle)
        return bytes(out)
