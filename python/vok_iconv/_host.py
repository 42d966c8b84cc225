"""ctypes binding of libicvhost: loading the library and one conversion
descriptor.

The library is the system's, loaded by its soname through the dynamic
loader's own search, unless the environment variable VOK_ICVHOST_LIBRARY
names one file by its absolute path (for a build tree or a private
install). Nothing else is tried: no folder of this package, of the current
directory or of the build is ever searched.
"""
import ctypes
import errno
import os
import weakref

SONAME = "libicvhost.so.1"
LIBRARY_VARIABLE = "VOK_ICVHOST_LIBRARY"

# Behaviour word bits of the modules (include/vok_iconv.h).
REPLACE_INVALID = 0x0002
ILLEGAL_DISCARD = 0x0100
NON_IDENTICAL_DISCARD = 0x0800
NON_IDENTICAL_TRANSLIT = 0x4000
CTL_SET_BEHAVIOR = 4

_FAILED = ctypes.c_void_p(-1).value
_BUFFER = 1 << 18


def load_library():
    """The libicvhost to use, as a ctypes library with its prototypes."""
    path = os.environ.get(LIBRARY_VARIABLE)
    if path:
        if not os.path.isabs(path):
            raise ImportError("%s must be an absolute path, not %r"
                              % (LIBRARY_VARIABLE, path))
        lib = ctypes.CDLL(path, use_errno=True)
    else:
        lib = ctypes.CDLL(SONAME, use_errno=True)
    vp, sz = ctypes.c_void_p, ctypes.c_size_t
    lib.icvh_open_attr.argtypes = [ctypes.c_char_p, ctypes.c_char_p,
                                   ctypes.c_int]
    lib.icvh_open_attr.restype = vp
    lib.icvh_iconv.argtypes = [vp, ctypes.POINTER(vp), ctypes.POINTER(sz),
                               ctypes.POINTER(vp), ctypes.POINTER(sz)]
    lib.icvh_iconv.restype = sz
    lib.icvh_iconvctl.argtypes = [vp, ctypes.c_int, vp]
    lib.icvh_iconvctl.restype = ctypes.c_int
    lib.icvh_irreversible.argtypes = [vp]
    lib.icvh_irreversible.restype = ctypes.c_ulonglong
    lib.icvh_close.argtypes = [vp]
    lib.icvh_close.restype = ctypes.c_int
    lib.icvh_last_error.argtypes = []
    lib.icvh_last_error.restype = ctypes.c_char_p
    return lib


class Descriptor:
    """One open conversion of libicvhost (closed when collected)."""

    def __init__(self, lib, tocode, fromcode, behavior):
        handle = lib.icvh_open_attr(tocode.encode("ascii"),
                                    fromcode.encode("ascii"), behavior)
        if handle is None or handle == _FAILED:
            raise LookupError("cannot open %s to %s: %s" % (
                fromcode, tocode,
                lib.icvh_last_error().decode("utf-8", "replace")))
        self._lib = lib
        self._handle = handle
        self._behavior = behavior
        self._out = bytearray(_BUFFER)
        self._out_c = (ctypes.c_char * _BUFFER).from_buffer(self._out)
        self._in = ctypes.c_void_p()
        self._inleft = ctypes.c_size_t()
        self._outp = ctypes.c_void_p()
        self._outleft = ctypes.c_size_t()
        self._close = weakref.finalize(self, lib.icvh_close, handle)

    def set_behavior(self, behavior):
        if behavior != self._behavior:
            word = ctypes.c_int32(behavior)
            if self._lib.icvh_iconvctl(self._handle, CTL_SET_BEHAVIOR,
                                       ctypes.addressof(word)) != 0:
                raise OSError(ctypes.get_errno(), "cannot set the behaviour")
            self._behavior = behavior

    def reset(self):
        self._lib.icvh_iconv(self._handle, None, None, None, None)

    def irreversible(self):
        """The running count of irreversible conversions. A call that failed
        does not report it, so an empty call brings it up to date first."""
        self.run(b"", 0, 0, bytearray())
        return self._lib.icvh_irreversible(self._handle)

    def taken(self, data, pos, end, room):
        """How much of data[pos:end] the conversion takes when its output
        may hold `room` bytes: it stops in front of the first character
        whose output does not fit. Returns the position reached."""
        base = ctypes.cast(ctypes.c_char_p(data), ctypes.c_void_p).value
        out_base = ctypes.addressof(self._out_c)
        args = (self._handle, ctypes.byref(self._in),
                ctypes.byref(self._inleft), ctypes.byref(self._outp),
                ctypes.byref(self._outleft))
        while pos < end:
            offered = min(room, _BUFFER)
            self._in.value = base + pos
            self._inleft.value = end - pos
            self._outp.value = out_base
            self._outleft.value = offered
            result = self._lib.icvh_iconv(*args)
            err = ctypes.get_errno() if result == _FAILED else 0
            made = offered - self._outleft.value
            room -= made
            moved = end - self._inleft.value != pos
            pos = end - self._inleft.value
            if (result != _FAILED or err != errno.E2BIG or room == 0
                    or not (made or moved)):
                break
        return pos

    def run(self, data, pos, end, sink):
        """Converts data[pos:end] (bytes) and appends the output to sink (a
        bytearray). Returns (position reached, errno): errno 0 when all of
        it was converted, else EILSEQ or EINVAL with the position at the
        start of the unit concerned."""
        base = ctypes.cast(ctypes.c_char_p(data), ctypes.c_void_p).value
        out_base = ctypes.addressof(self._out_c)
        iconv = self._lib.icvh_iconv
        args = (self._handle, ctypes.byref(self._in),
                ctypes.byref(self._inleft), ctypes.byref(self._outp),
                ctypes.byref(self._outleft))
        while True:
            self._in.value = base + pos
            self._inleft.value = end - pos
            self._outp.value = out_base
            self._outleft.value = _BUFFER
            result = iconv(*args)
            err = ctypes.get_errno() if result == _FAILED else 0
            sink += memoryview(self._out)[:_BUFFER - self._outleft.value]
            moved = end - self._inleft.value != pos
            pos = end - self._inleft.value
            if result != _FAILED:
                if pos == end:
                    return pos, 0
                if not moved:
                    raise OSError(errno.EIO, "the conversion stopped")
            elif err != errno.E2BIG:
                return pos, err
