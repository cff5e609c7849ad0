"""libtovix.so through ctypes: the library found, and the C API's calls, records and
callbacks declared once. The library is looked for in this order: the file that
the TOVIX_LIBRARY environment variable names; the libtovix.so.1 beside this file,
which a wheel carries; the libdir of the prefix this package was installed into by
`cmake --install` (_location.py, written by the install); the dynamic loader's own
search (LD_LIBRARY_PATH, the system's directories)."""
import ctypes
import os

SONAME = "libtovix.so.1"

# Results of the C API (tovix.h).
OK = 0
DONE = 1
NEED_MORE = 2
ERROR_OPEN = -1
ERROR_NOT_PIC = -2
ERROR_HEADER = -3
ERROR_UNSUPPORTED = -4
ERROR_NO_MEMORY = -5
ERROR_TRUNCATED = -6
ERROR_ARGUMENT = -7
ERROR_STATE = -8
ERROR_LIMIT = -9
ERROR_READ = -10
ERROR_WRITE = -11

# What a reader gives besides a count of bytes.
READ_FAILED = -1

# ptrdiff_t (*)(void *user, void *buffer, size_t size) and
# int (*)(void *user, const void *data, size_t size).
READ_FUNCTION = ctypes.CFUNCTYPE(ctypes.c_ssize_t, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t)
WRITE_FUNCTION = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t)


class Info(ctypes.Structure):
    """tovix_info, field for field."""
    _fields_ = [
        ("width", ctypes.c_uint32),
        ("height", ctypes.c_uint32),
        ("stored_width", ctypes.c_uint32),
        ("stored_height", ctypes.c_uint32),
        ("depth", ctypes.c_int),
        ("machine", ctypes.c_int),
        ("mode", ctypes.c_int),
        ("type_word", ctypes.c_uint),
        ("aspect_x", ctypes.c_int),
        ("aspect_y", ctypes.c_int),
        ("position_x", ctypes.c_int),
        ("position_y", ctypes.c_int),
        ("has_palette", ctypes.c_int),
        ("palette_size", ctypes.c_int),
        ("ran_past_end", ctypes.c_int),
        ("comment", ctypes.c_char_p),
        ("author", ctypes.c_char_p),
    ]


def _candidates():
    named = os.environ.get("TOVIX_LIBRARY")
    if named:
        yield named
    here = os.path.dirname(os.path.abspath(__file__))
    beside = os.path.join(here, SONAME)
    if os.path.exists(beside):
        yield beside
    try:
        from . import _location
    except ImportError:
        pass
    else:
        yield os.path.normpath(os.path.join(here, _location.LIBRARY))
    yield SONAME


def _load():
    failures = []
    for candidate in _candidates():
        try:
            return ctypes.CDLL(candidate)
        except OSError as error:
            failures.append(str(error))
    raise ImportError(f"{SONAME} cannot be loaded: " + "; ".join(failures))


def _declare(library):
    decoder = ctypes.c_void_p
    number = ctypes.POINTER(ctypes.c_int)
    calls = {
        "tovix_open_file": (decoder, [ctypes.c_char_p, number]),
        "tovix_open_memory": (decoder, [ctypes.c_void_p, ctypes.c_size_t, number]),
        "tovix_open_reader": (decoder, [READ_FUNCTION, ctypes.c_void_p, ctypes.c_void_p, number]),
        "tovix_get_info": (ctypes.c_int, [decoder, ctypes.POINTER(Info)]),
        "tovix_set_widening": (ctypes.c_int, [decoder, ctypes.c_int]),
        "tovix_decode_row": (ctypes.c_int, [decoder, ctypes.c_void_p, ctypes.c_size_t]),
        "tovix_decode_row_indices": (ctypes.c_int, [decoder, ctypes.c_void_p, ctypes.c_size_t]),
        "tovix_decode_all": (ctypes.c_int, [decoder, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_size_t]),
        "tovix_finish": (ctypes.c_int, [decoder]),
        "tovix_write_png": (ctypes.c_int, [decoder, ctypes.c_uint64, WRITE_FUNCTION, ctypes.c_void_p]),
        "tovix_get_palette": (ctypes.c_int, [decoder, ctypes.c_void_p, ctypes.c_size_t]),
        "tovix_resolution": (ctypes.c_int, [ctypes.c_int, ctypes.c_int, number, number]),
        "tovix_get_resolution": (ctypes.c_int, [decoder, number, number]),
        "tovix_close": (None, [decoder]),
        "tovix_strerror": (ctypes.c_char_p, [ctypes.c_int]),
        "tovix_version": (ctypes.c_char_p, []),
    }
    for name, (result, arguments) in calls.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = arguments
    return library


lib = _declare(_load())


def strerror(code):
    """The library's English text for a result code."""
    return lib.tovix_strerror(code).decode("utf-8")
