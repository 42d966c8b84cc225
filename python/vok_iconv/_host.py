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


class _PyBuffer(ctypes.Structure):
    """Python's Py_buffer, of which only `buf` is read."""
    _fields_ = [("buf", ctypes.c_void_p), ("obj", ctypes.py_object),
                ("len", ctypes.c_ssize_t), ("itemsize", ctypes.c_ssize_t),
                ("readonly", ctypes.c_int), ("ndim", ctypes.c_int),
                ("format", ctypes.c_char_p), ("shape", ctypes.c_void_p),
                ("strides", ctypes.c_void_p),
                ("suboffsets", ctypes.c_void_p),
                ("internal", ctypes.c_void_p)]


_GET_BUFFER = ctypes.pythonapi.PyObject_GetBuffer
_GET_BUFFER.argtypes = [ctypes.py_object, ctypes.POINTER(_PyBuffer),
                        ctypes.c_int]
_RELEASE_BUFFER = ctypes.pythonapi.PyBuffer_Release
_RELEASE_BUFFER.argtypes = [ctypes.POINTER(_PyBuffer)]
_PYBUF_SIMPLE = 0


def _address(data):
    """The address of the bytes of `data`: bytes, or any contiguous
    bytes-like object (the memoryview Python hands a codec's decode), read
    in place, not copied. The caller keeps `data` alive and unchanged while
    the address is used."""
    if isinstance(data, bytes):
        return ctypes.cast(ctypes.c_char_p(data), ctypes.c_void_p).value
    view = _PyBuffer()
    if _GET_BUFFER(data, ctypes.byref(view), _PYBUF_SIMPLE) != 0:
        raise TypeError("a bytes-like object is required")
    try:
        return view.buf or 0
    finally:
        _RELEASE_BUFFER(ctypes.byref(view))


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
        self._out = self._out_c = None  # taken()'s buffer, made on first use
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
        base = _address(data)
        if self._out is None:
            self._out = bytearray(_BUFFER)
            self._out_c = (ctypes.c_char * _BUFFER).from_buffer(self._out)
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
        base = _address(data)
        iconv = self._lib.icvh_iconv
        args = (self._handle, ctypes.byref(self._in),
                ctypes.byref(self._inleft), ctypes.byref(self._outp),
                ctypes.byref(self._outleft))
        while True:
            # The module writes straight into the sink, grown by about as
            # much as the input left (the four-byte forms write as many
            # bytes as they read) and cut back to what it wrote.
            start = len(sink)
            room = max(end - pos + 256, 4096)
            sink.extend(bytes(room))
            window = (ctypes.c_char * room).from_buffer(sink, start)
            self._outp.value = ctypes.addressof(window)
            del window
            self._in.value = base + pos
            self._inleft.value = end - pos
            self._outleft.value = room
            result = iconv(*args)
            err = ctypes.get_errno() if result == _FAILED else 0
            del sink[start + room - self._outleft.value:]
            moved = end - self._inleft.value != pos
            pos = end - self._inleft.value
            if result != _FAILED:
                if pos == end:
                    return pos, 0
                if not moved:
                    raise OSError(errno.EIO, "the conversion stopped")
            elif err != errno.E2BIG:
                return pos, err
