"""PIC pictures (the picture format of the Sharp X68000 and of a few other Japanese
computers of its time) read with libtovix, the decoder of the tovix converter,
through ctypes: no compiler is needed at install time.

    import tovix
    with tovix.open("picture.pic") as picture:       # a path, bytes or a file object
        print(picture.info)                           # size, depth, machine, comment ...
        pixels = picture.to_numpy()                   # (height, width, 3) uint8
    png = tovix.convert("picture.pic", "png")         # the bytes of `tovix .png -d-`

Rows are exactly what the converter writes to a Q0 file; `widen=True` (or 1 to 5)
gives them as `tovix -x` (or -x1 to -x5) widens them. `import tovix.pillow` lets
Pillow open PIC files. Every failure raises tovix.Error, an OSError with the
library's code and a one-line message naming the file."""
import ctypes
import dataclasses
import io
import os
from typing import Optional, Tuple

from . import _library
from ._library import lib

__all__ = ["Error", "Info", "Picture", "open", "from_bytes", "convert", "resolution", "version"]


def _shown(name):
    """A name as one line of a message: as it is when it can be read so, else quoted."""
    return name if name.isprintable() else repr(name)


class Error(OSError):
    """A failure of the library: `code` is its result code (tovix.h), `filename` the
    file's path (None for data and for a file object without one). The message is
    one line: the name ("<bytes>" for data, "<file>" for a file object without a
    name) and the library's reason. A failure of a file object's read adds its text,
    and is the error's __cause__."""

    def __init__(self, code, name=None, detail=None, filename=None):
        reason = _library.strerror(code)
        if detail:
            reason = f"{reason}: {detail}"
        self._message = f"{_shown(name)}: {reason}" if name else reason
        super().__init__(self._message)
        self.code = code
        self.name = name
        self.detail = detail
        self.filename = filename

    def __str__(self):
        return self._message

    def __reduce__(self):
        # The error crosses processes whole (multiprocessing, Dask).
        return type(self), (self.code, self.name, self.detail, self.filename)


@dataclasses.dataclass(frozen=True)
class Info:
    """A picture's header fields. width and height are those of the rows delivered
    (widened when asked, twice the stored lines for two pixels a code); aspect is
    the pixel width : height, (0, 0) for a machine the library does not know;
    position is where the picture stood on its screen; palette is RGB bytes, 3 a
    colour, or None for pictures without one."""
    width: int
    height: int
    depth: int
    machine: int
    mode: int
    aspect: Tuple[int, int]
    position: Tuple[int, int]
    comment: str
    author: str
    palette: Optional[bytes]


def version():
    """The library's version, as tovix_version() gives it (major.minor.patch)."""
    return lib.tovix_version().decode("ascii")


def resolution(aspect_x, aspect_y):
    """The resolution numbers (dots per inch, horizontal and vertical) of a pixel
    aspect width:height, as the converter's TIFF, BMP and PNG files give them: a
    pixel wider than tall gets the smaller horizontal number; small pairs are scaled
    up to useful numbers; 1:1 and a pair with a zero give 100, 100."""
    horizontal = ctypes.c_int()
    vertical = ctypes.c_int()
    lib.tovix_resolution(int(aspect_x), int(aspect_y), ctypes.byref(horizontal), ctypes.byref(vertical))
    return horizontal.value, vertical.value


def _failure_of(error):
    """The exception a callback caught, as what the caller is to see: an interrupt,
    an exit or a shortage of memory goes on as it is; anything else becomes the
    detail of a tovix.Error."""
    if isinstance(error, MemoryError) or not isinstance(error, Exception):
        return error, None
    return None, f"{type(error).__name__}: {error}"


class _FileReader:
    """A binary file object as the library's reader: its bytes read into the
    decoder's own buffer (readinto where the object has it), from where the object
    stands, with no copy of the whole file. Nothing raised crosses the library: the
    read fails, and the exception is kept for the caller."""

    def __init__(self, file):
        self.file = file
        self.readinto = getattr(file, "readinto", None)
        self.failure = None
        self.callback = _library.READ_FUNCTION(self._read)

    def _read(self, user, buffer, size):
        try:
            if self.readinto is not None:
                count = self.readinto(memoryview((ctypes.c_char * size).from_address(buffer)))
            else:
                data = self.file.read(size)
                if data is not None:
                    if not isinstance(data, (bytes, bytearray)):
                        raise TypeError(f"read() gave {type(data).__name__}, not bytes")
                    ctypes.memmove(buffer, bytes(data[:size]), min(len(data), size))
                    count = len(data)
                else:
                    count = None
            if count is None:
                raise BlockingIOError("the file object has no bytes now (non-blocking)")
            if not 0 <= count <= size:
                raise ValueError(f"read {count} bytes into a buffer of {size}")
            return count
        except BaseException as error:  # noqa: B036 (nothing may unwind through C)
            self.failure = error
            return _library.READ_FAILED


def _divisor(widen):
    """The divisor of `widen`: False, None or 0 none; True that of `tovix -x` (3); 1 to
    5 those of -x1 to -x5 (any other number is the library's to refuse)."""
    if widen is None or widen is False:
        return 0
    if widen is True:
        return 3
    if not isinstance(widen, int):
        raise TypeError(f"widen is True, False or a number 1 to 5, not {type(widen).__name__}")
    return widen


class Picture:
    """An open PIC picture: its header fields, and its rows, top first. The rows can
    be taken once, by rows(), index_rows(), to_bytes() (read()), to_numpy() or
    to_png(). A picture is used by one thread at a time; two pictures share
    nothing."""

    def __init__(self, handle, name, keep=None, widen=0, reader=None, coded_size=0, path=None):
        self._handle = handle
        self._path = path      # the file's path, for errors; None for data
        self._keep = keep      # the bytes a decoder from memory reads, kept alive
        self._reader = reader  # the file object's reader and its callback, kept alive
        self._coded_size = coded_size
        self._started = False
        self.name = name
        if widen:
            code = lib.tovix_set_widening(handle, _divisor(widen))
            if code != _library.OK:
                self.close()
                raise Error(code, name, filename=path)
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

    @property
    def info(self):
        """The header fields as one record (Info)."""
        return Info(self.width, self.height, self.depth, self.machine, self.mode, self.aspect, self.position,
                    self.comment, self.author, self.palette)

    @property
    def resolution(self):
        """The resolution (dots per inch, horizontal and vertical) that the converter's
        TIFF, BMP and PNG files give these rows, widened or not: the library's rule
        (100, 100 once widened; rows handed twice for tall pixels keep the
        picture's, as the converter's files do)."""
        horizontal = ctypes.c_int()
        vertical = ctypes.c_int()
        lib.tovix_get_resolution(self._live(), ctypes.byref(horizontal), ctypes.byref(vertical))
        return horizontal.value, vertical.value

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

    def _take(self):
        """The decoder, for a call that takes the rows: once only."""
        handle = self._live()
        if self._started:
            raise ValueError("the rows have been read")
        self._started = True
        return handle

    def _check(self, code, failure=None):
        """Raises for a result that is neither OK nor DONE: the exception a callback
        caught first, when it is one that goes on as it is."""
        if code in (_library.OK, _library.DONE):
            return
        if failure is None and self._reader is not None:
            failure = self._reader.failure
        raise_as_is, detail = _failure_of(failure) if failure is not None else (None, None)
        if raise_as_is is not None:
            raise raise_as_is
        raise Error(code, self.name, detail, self._path) from failure

    def _rows(self, call, size):
        self._take()
        buffer = ctypes.create_string_buffer(max(size, 1))
        while True:
            # The decoder as it is at each row: a picture closed meanwhile raises
            # ValueError, as a closed file does, and its freed decoder is never used.
            code = call(self._live(), buffer, size)
            if code == _library.DONE:
                return
            self._check(code)
            yield buffer.raw[:size]

    def rows(self):
        """The rows, each width x 3 bytes of red, green, blue."""
        return self._rows(lib.tovix_decode_row, self.width * 3)

    def index_rows(self):
        """The rows as palette indices, width bytes each (0 for pictures without a
        palette)."""
        return self._rows(lib.tovix_decode_row_indices, self.width)

    def _decode_all(self, address, size):
        handle = self._take()
        self._check(lib.tovix_decode_all(handle, address, self.width * 3, size))

    def to_bytes(self):
        """Every row, RGB, as one bytes object (height x width x 3), decoded in one
        call of the library."""
        pixels = bytearray(self.width * self.height * 3)
        self._decode_all(ctypes.addressof((ctypes.c_char * len(pixels)).from_buffer(pixels)), len(pixels))
        return bytes(pixels)

    def read(self):
        """The same as to_bytes()."""
        return self.to_bytes()

    def to_numpy(self):
        """Every row as a numpy array of shape (height, width, 3) and dtype uint8, red,
        green, blue, filled by the library in one call."""
        try:
            import numpy
        except ImportError as missing:
            raise ImportError("Picture.to_numpy() needs numpy (Debian: apt install python3-numpy; "
                              "elsewhere: pip install numpy)") from missing
        pixels = numpy.empty((self.height, self.width, 3), dtype=numpy.uint8)
        self._decode_all(pixels.ctypes.data, pixels.nbytes)
        return pixels

    def to_png(self):
        """The picture as the bytes of the PNG file that `tovix .png -d-` writes for it
        (widened as the picture was opened): the same chunks, compression and bytes,
        without the date that only a file has."""
        handle = self._take()
        pieces = []
        failures = []

        def take(user, data, size):
            try:
                pieces.append(ctypes.string_at(data, size))
                return 0
            except BaseException as error:  # noqa: B036 (nothing may unwind through C)
                failures.append(error)
                return -1

        callback = _library.WRITE_FUNCTION(take)
        code = lib.tovix_write_png(handle, self._coded_size, callback, None)
        self._check(code, failures[0] if failures else None)
        return b"".join(pieces)

    def close(self):
        if self._handle is not None:
            lib.tovix_close(self._handle)
            self._handle = None
            self._keep = None
            self._reader = None

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def __del__(self):
        self.close()

    def __repr__(self):
        state = "closed" if self._handle is None else f"{self.width}x{self.height}, {self.depth} bits"
        return f"<tovix.Picture {_shown(self.name)}: {state}>"


def _file_path(file):
    """The path of a file object (its name, when that is one), or None."""
    name = getattr(file, "name", None)
    return os.fsdecode(name) if isinstance(name, (str, bytes, os.PathLike)) else None


def _remaining_size(file):
    """The bytes a seekable file object holds from where it stands, which the PNG
    writer's compression is chosen by; 0 when it cannot be known."""
    try:
        if not file.seekable():
            return 0
        here = file.tell()
        end = file.seek(0, io.SEEK_END)
        file.seek(here)
        return max(end - here, 0)
    except (AttributeError, OSError, ValueError):
        return 0


def open(source, widen=0):  # noqa: A001 (the package's own open, as gzip.open is)
    """Opens a PIC picture and reads its header. source is a path (str or
    os.PathLike; a path held in bytes is given as os.fsdecode(path)), the picture's
    data (bytes, bytearray, memoryview or any other bytes-like object), or a binary
    file object, read from where it stands through the library's read callback
    (the library reads in blocks, and so may read past the picture's end). widen=True
    widens non-square pixels as `tovix -x` does; 1 to 5 as -x1 to -x5."""
    if isinstance(source, (str, os.PathLike)):
        name = os.fsdecode(source)
        # The C library would take the part before a NUL as the name: refused, as
        # Python's own open() refuses it.
        if "\0" in name:
            raise ValueError("embedded null byte")
        code = ctypes.c_int(0)
        handle = lib.tovix_open_file(os.fsencode(source), ctypes.byref(code))
        if not handle:
            raise Error(code.value, name, filename=name)
        return Picture(handle, name, widen=widen, path=name)
    try:
        memoryview(source)
    except TypeError:
        pass
    else:
        return from_bytes(source, widen=widen)
    if isinstance(source, io.TextIOBase):
        raise TypeError("tovix.open() reads a file object opened in binary mode ('rb'), not a text file")
    if not hasattr(source, "read") and not hasattr(source, "readinto"):
        raise TypeError(f"tovix.open() takes a path, bytes-like data or a binary file object, "
                        f"not {type(source).__name__}")
    path = _file_path(source)
    name = path if path is not None else "<file>"
    coded_size = _remaining_size(source)
    reader = _FileReader(source)
    code = ctypes.c_int(0)
    handle = lib.tovix_open_reader(reader.callback, None, None, ctypes.byref(code))
    if not handle:
        raise_as_is, detail = _failure_of(reader.failure) if reader.failure is not None else (None, None)
        if raise_as_is is not None:
            raise raise_as_is
        raise Error(code.value, name, detail, path) from reader.failure
    return Picture(handle, name, widen=widen, reader=reader, coded_size=coded_size, path=path)


def from_bytes(data, widen=0, name="<bytes>"):
    """The same from the data of a PIC file (any bytes-like object); name is what the
    messages call it."""
    # A bytes object is passed as it is; other buffers are copied once, so that
    # nothing can change under the decoder. The library reads the bytes where they
    # are until the close: the picture keeps them.
    if not isinstance(data, bytes):
        data = memoryview(data).tobytes()
    code = ctypes.c_int(0)
    handle = lib.tovix_open_memory(data, len(data), ctypes.byref(code))
    if not handle:
        raise Error(code.value, name)
    return Picture(handle, name, keep=data, widen=widen)


def convert(source, format="png", widen=0):  # noqa: A002 (the converter's word for it)
    """The picture converted, as bytes: for format "png", the PNG file that
    `tovix .png -d-` (with `-x` for widen=True) writes for it, byte for byte. source
    is what open() takes. A picture whose data ends a little early is converted as
    the converter converts it, its last rows made up (open(...).ran_past_end tells);
    a damaged one raises tovix.Error."""
    if str(format).lower().lstrip(".") != "png":
        raise ValueError(f"tovix.convert() writes PNG files, not {format!r}")
    with open(source, widen=widen) as picture:
        return picture.to_png()
