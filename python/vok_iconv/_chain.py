"""Two conversions one after the other, for the locales' byte forms: PCK
bytes to text is PCK -> wchar_t-PCK -> UTF-32, text to PCK bytes is
UTF-32 -> wchar_t-PCK -> PCK (libicvhost opens one module per descriptor).

The chain has the interface of one direction (_engine._Direction): its
errors are positions in its own input, also those the second conversion
finds. The first conversion's output before an error holds exactly one
unit for each character it took, so the n-th unit of the second's input
goes back to the first's input by running the first on a probe descriptor
with an output room of n units and reading how much input it took.
"""


# The first conversion runs over a window of the input at a time, so that
# an error costs work in proportion to the window and not to the rest of
# the input: small after an error, doubled with each window without one.
_WINDOW_MIN = 1 << 12
_WINDOW_MAX = 1 << 20


class Chain:
    def __init__(self, first, second):
        self._first, self._second = first, second

    def reset(self):
        self._first.reset()
        self._second.reset()

    def _back(self, piece, stop, offset):
        """The position in piece of the character that wrote the byte at
        `offset` of the first conversion's output of piece[:stop]."""
        if offset == 0:
            return 0
        return self._first.probe().taken(piece, 0, stop, offset)

    def convert(self, data, errors, final, out):
        """As _Direction.convert: yields each error for the handler, is
        sent the position to go on from, returns the position reached."""
        n = len(data)
        pos = 0
        window = _WINDOW_MIN
        while True:
            last = n - pos <= window
            piece = data[pos:] if last else data[pos:pos + window]
            middle = bytearray()
            # A window that ends before the input keeps a character it cuts
            # for the next one.
            first = self._first.convert(piece, errors, final and last,
                                        middle)
            try:
                error = next(first)
                stop = error.start
            except StopIteration as done:
                error, stop = None, done.value
            first.close()
            # What the first wrote before its error or end is whole units.
            second = self._second.convert(bytes(middle), errors, True, out)
            try:
                late = next(second)
            except StopIteration:
                late = None
            second.close()
            if late is not None:
                # The second's error comes first: it is in front of the
                # first's error (if any), which is found again afterwards.
                late.start, late.end = (self._back(piece, stop, late.start),
                                        self._back(piece, stop, late.end))
                error = late
            elif error is None:
                pos += stop
                if last:
                    return pos
                window = min(window * 2, _WINDOW_MAX)
                continue
            error.start += pos
            error.end += pos
            pos = yield error
            if pos < 0:
                pos += n
            if not 0 <= pos <= n:
                raise IndexError("position %d from error handler out of "
                                 "bounds" % pos)
            window = _WINDOW_MIN
