"""PIC pictures (the picture format of the Sharp X68000 and of a few other Japanese
computers of its time) read row by row with libtovix, the decoder of the tovix
converter, through ctypes: no compiler is needed.

    import tovix
    with tovix.open("picture.pic") as picture:
        print(picture.width, picture.height, picture.depth, picture.comment)
        for row in picture.rows():        # width x 3 bytes: red, green, blue
            ...

Rows are exactly what the converter writes to a Q0 file; `widen=3` gives them as
`tovix -x` widens them. `import tovix.pillow` lets Pillow open PIC files. Every
failure raises tovix.Error, an OSError with the library's text and its code."""
import ctypes
import os

from . import _library
from ._library import lib

__all__ = ["Error", "Picture", "open", "from_bytes", "version"]


class Error(OSError):
    """A failure of the library: `code` is its result code (tovix.h), the message
    its text."""

    def __init__(self, code, name=None):
        text = _library.strerror(code)
        super().__init__(f"{name}: {text}" if name else text)
        self.code = code


def version():
    """The library's version, "1.2.0"."""
    return lib.tovix_version().decode("ascii")


def resolution(aspect_x, aspect_y):
    """The resolution numbers (dots per inch, horizontal and vertical) of a pixel
    aspect width:height, as the converter's BMP and TIFF writers give them: a pixel
    wider than tall gets the smaller horizontal number; small pairs are scaled up to
    useful numbers; 1:1 and a pair with a zero give 100, 100."""
    horizontal = ctypes.c_int()
    vertical = ctypes.c_int()
    lib.tovix_resolution(int(aspect_x), int(aspect_y), ctypes.byref(horizontal), ctypes.byref(vertical))
    return horizontal.value, vertical.value


class Picture:
    """An open PIC picture: its header fields, and its rows one at a time, top first.
    The rows can be taken once, as RGB (rows) or as palette indices (index_rows)."""

    def __init__(self, handle, name, keep=None, widen=0):
        self._handle = handle
        self._keep = keep  # the bytes a decoder from memory reads, kept alive
        self.name = name
        if widen:
            code = lib.tovix_set_widening(handle, widen)
            if code != _library.OK:
                self.close()
                raise Error(code, name)
        info = _library.Info()
        lib.tovix_get_info(handle, ctypes.byref(info))
        self.width = info.width                   # pixels of a row delivered
        self.height = info.height                 # rows delivered
        self.stored_width = info.stored_width     # the size the header gives
        self.stored_height = info.stored_height
        self.depth = info.depth                   # 4, 8, 12, 15, 16 or 24
        self.machine = info.machine               # 0 X68000, 1 to 3, 15 generic
        self.mode = info.mode
        self.type_word = info.type_word
        self.aspect = (info.aspect_x, info.aspect_y)  # pixel width : height; (0, 0) unknown
        self.position = (info.position_x, info.position_y)
        self.comment = info.comment.decode("utf-8", "replace")
        self.author = info.author.decode("utf-8", "replace")
        self.palette = None                       # RGB bytes, 3 a colour, of palette pictures
        if info.has_palette:
            buffer = ctypes.create_string_buffer(3 * info.palette_size)
            count = lib.tovix_get_palette(handle, buffer, len(buffer))
            if count > 0:
                self.palette = buffer.raw[:3 * count]
        self._started = False

    @property
    def dpi(self):
        """The resolution of the picture's aspect, as the converter's BMP writer gives
        it for the rows as stored."""
        return resolution(*self.aspect)

    @property
    def ran_past_end(self):
        """Whether the data ran past the end of the file and rows were made up from
        zeros (the picture is damaged): known once the rows have been read."""
        info = _library.Info()
        lib.tovix_get_info(self._live(), ctypes.byref(info))
        return bool(info.ran_past_end)

    def _live(self):
        if self._handle is None:
            raise ValueError("the picture is closed")
        return self._handle

    def _rows(self, call, size):
        handle = self._live()
        if self._started:
            raise ValueError("the rows have been read")
        self._started = True
        buffer = ctypes.create_string_buffer(max(size, 1))
        while True:
            code = call(handle, buffer, size)
            if code == _library.DONE:
                return
            if code != _library.OK:
                raise Error(code, self.name)
            yield buffer.raw[:size]

    def rows(self):
        """The rows, each width x 3 bytes of red, green, blue."""
        return self._rows(lib.tovix_decode_row, self.width * 3)

    def index_rows(self):
        """The rows as palette indices, width bytes each (0 for pictures without a
        palette)."""
        return self._rows(lib.tovix_decode_row_indices, self.width)

    def read(self):
        """Every row, RGB, as one bytes object."""
        return b"".join(self.rows())

    def close(self):
        if self._handle is not None:
            lib.tovix_close(self._handle)
            self._handle = None
            self._keep = None

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def __del__(self):
        self.close()


def open(path, widen=0):
    """Opens a PIC file and reads its header. widen=3 widens non-square pixels as
    `tovix -x` does (1 to 5, as -x1 to -x5)."""
    name = os.fsdecode(path)
    code = ctypes.c_int(0)
    handle = lib.tovix_open_file(os.fsencode(path), ctypes.byref(code))
    if not handle:
        raise Error(code.value, name)
    return Picture(handle, name, widen=widen)


def from_bytes(data, widen=0, name="(memory)"):
    """The same from the bytes of a PIC file."""
    # A bytes object is passed as it is (bytes() of one is the object itself); other
    # buffers are copied once, so that nothing can change under the decoder. The
    # library reads the bytes where they are until the close: the picture keeps them.
    data = bytes(data)
    code = ctypes.c_int(0)
    handle = lib.tovix_open_memory(data, len(data), ctypes.byref(code))
    if not handle:
        raise Error(code.value, name)
    return Picture(handle, name, keep=data, widen=widen)
