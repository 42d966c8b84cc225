"""Where a character of a locale's byte form (PCK, eucJP) that the end of a
piece cuts short begins, by the byte rules of the modules that read them.

Under the "replace" policy a module replaces a character cut by the end of
what it is given at once, so while more input follows, the codec keeps the
cut character back for the next piece (as icvconv does).
"""


def _pck_lead(b):
    return 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC


def pck_cut(data):
    """A lead byte is also a trail byte, and every other byte ends a
    character (single byte, trail byte, or an illegal byte read afresh): the
    lead bytes after the last other byte pair up, an odd one at the end is
    cut."""
    leads = 0
    n = len(data)
    while leads < n and _pck_lead(data[n - 1 - leads]):
        leads += 1
    return leads % 2


def _euc_graphic(b):
    return 0xA1 <= b <= 0xFE


def _euc_length(b):
    if b <= 0x8D or 0x90 <= b <= 0x9F:
        return 1
    if b == 0x8F:
        return 3
    if b == 0x8E or _euc_graphic(b):
        return 2
    return 0


def euc_cut(data):
    """A byte that is neither SS2, SS3 nor graphic ends a character; from
    the last one the rest is read forward as the module reads it: a
    character, or the longest prefix of one as an ill-formed sequence, the
    byte that ended it read afresh."""
    n = len(data)
    i = n
    while i > 0 and (data[i - 1] in (0x8E, 0x8F) or _euc_graphic(data[i - 1])):
        i -= 1
    while i < n:
        length = _euc_length(data[i])
        k = 1
        while k < length and i + k < n and _euc_graphic(data[i + k]):
            k += 1
        if k < length and i + k == n:
            return k
        i += k
    return 0


_CUTS = {"pck": pck_cut, "eucjp": euc_cut}


def cut_tail(fromcode, unit):
    """The function giving the bytes at the end of its argument that a
    reader of `fromcode` would take for a cut character."""
    cut = _CUTS.get(fromcode.lower())
    if cut is not None:
        return cut
    return lambda data: len(data) % unit
