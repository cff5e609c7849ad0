#!/usr/bin/env python3
"""The tovix package on libtovix.so through ctypes: every picture, opened by its
path, as bytes and as a file object, gives the Q0 output of the program (rows,
to_bytes and to_numpy), as stored and widened, and converts to the program's PNG
bytes; the header fields and the resolution; every failure is a tovix.Error, an
OSError with the library's code and a short message that names the file or
<bytes>."""
import io
import os
import pathlib
import pickle
import re
import subprocess
import sys
import tempfile
import unittest

import picture_sources
from picture_sources import convert, pictures

import tovix

try:
    import numpy
except ImportError:
    numpy = None


class OnlyRead:
    """A file object that has read() alone: no readinto, no seek (a pipe's)."""

    def __init__(self, data):
        self._stream = io.BytesIO(data)

    def read(self, size=-1):
        return self._stream.read(size)


def sources(path):
    """(what, a way of opening it) for each way a user holds the picture."""
    data = path.read_bytes()
    return [("path", lambda: str(path)), ("Path", lambda: path), ("bytes", lambda: data),
            ("bytearray", lambda: bytearray(data)), ("memoryview", lambda: memoryview(data)),
            ("file", lambda: path.open("rb")), ("BytesIO", lambda: io.BytesIO(data)),
            ("read() alone", lambda: OnlyRead(data))]


def outcome(source, take, widen=0):
    """What take(picture) gives for the picture opened from the source, or the
    tovix.Error that ended it."""
    try:
        with tovix.open(source, widen=widen) as picture:
            return take(picture)
    except tovix.Error as error:
        return error
    finally:
        # The file object stays its owner's to close.
        if isinstance(source, io.IOBase):
            source.close()


class Rows(unittest.TestCase):
    def test_every_picture_through_every_source_gives_the_q0_output(self):
        if numpy is None:
            print("numpy cannot be imported: to_numpy() is not compared")
        takes = [("read", tovix.Picture.read), ("rows", lambda picture: b"".join(picture.rows()))]
        if numpy is not None:
            takes.append(("to_numpy", lambda picture: picture.to_numpy()))
        for name, path in pictures():
            for options, widen in (((".q0",), 0), ((".q0", "-x"), True)):
                status, files = convert(path, *options)
                for what, source in sources(path):
                    for how, take in takes:
                        with self.subTest(picture=name, widen=widen, source=what, take=how):
                            got = outcome(source(), take, widen)
                            if status != 0:
                                self.assertIsInstance(got, tovix.Error, "the program fails on it")
                                continue
                            self.assertNotIsInstance(got, tovix.Error)
                            if how == "to_numpy":
                                self.assertEqual(got.dtype, numpy.uint8)
                                self.assertEqual(got.shape[2], 3)
                                got = got.tobytes()
                            self.assertTrue(got == files["P.Q0"], "the rows differ from the Q0 output")

    def test_index_rows_through_the_palette_are_the_rows(self):
        for name, path in pictures():
            with self.subTest(picture=name):
                expected = outcome(path, tovix.Picture.read)
                if isinstance(expected, tovix.Error):
                    continue
                with tovix.open(path.read_bytes()) as picture:
                    indices = b"".join(picture.index_rows())
                    self.assertEqual(len(indices), picture.width * picture.height)
                    if picture.palette is not None:
                        colours = [picture.palette[3 * i:3 * i + 3] for i in range(len(picture.palette) // 3)]
                        self.assertTrue(b"".join(colours[i] for i in indices) == expected)

    def test_a_file_object_is_read_from_where_it_stands(self):
        sample = pathlib.Path(picture_sources.config.source) / "samples" / "sample.pic"
        data = sample.read_bytes()
        stream = io.BytesIO(b"other data first" + data)
        stream.seek(16)
        with tovix.open(stream) as picture:
            self.assertTrue(picture.read() == tovix.open(data).read())
        # PNG bytes too: the size that chooses the compression is what follows.
        stream.seek(16)
        self.assertTrue(tovix.convert(stream) == tovix.convert(data))

    def test_the_rows_are_taken_once(self):
        sample = os.path.join(picture_sources.config.source, "samples", "sample.pic")
        with tovix.open(sample) as picture:
            next(picture.rows())
            for take in (picture.read, picture.to_bytes, picture.to_png, picture.rows().__next__):
                with self.assertRaises(ValueError):
                    take()
        with self.assertRaises(ValueError):
            picture.to_bytes()


class Png(unittest.TestCase):
    def test_every_picture_converts_to_the_programs_png(self):
        for name, path in pictures():
            for options, widen in (((".png", "-d-"), 0), ((".png", "-d-", "-x"), True)):
                status, files = convert(path, *options, outputs=("P.PNG",))
                for what, source in sources(path):
                    with self.subTest(picture=name, widen=widen, source=what):
                        opened = source()
                        try:
                            png = tovix.convert(opened, "png", widen=widen)
                        except tovix.Error as error:
                            self.assertNotEqual(status, 0, f"the program converts it: {error}")
                            continue
                        finally:
                            if isinstance(opened, io.IOBase):
                                opened.close()
                        self.assertEqual(status, 0, "the program fails on it")
                        if what == "read() alone" and png != files["P.PNG"]:
                            # A stream that cannot tell its size may get other
                            # compression: the same pixels, checked below.
                            continue
                        self.assertTrue(png == files["P.PNG"], "not the program's PNG")

    def test_a_stream_without_its_size_gives_the_same_pixels(self):
        try:
            from PIL import Image
        except ImportError:
            self.skipTest("Pillow cannot be imported: the PNG's pixels are not read back")
        for name, path in pictures():
            with self.subTest(picture=name):
                try:
                    png = tovix.convert(OnlyRead(path.read_bytes()))
                except tovix.Error:
                    continue
                with Image.open(io.BytesIO(png)) as image:
                    self.assertTrue(image.convert("RGB").tobytes() == tovix.open(path).read())

    def test_the_format_and_the_widening(self):
        sample = os.path.join(picture_sources.config.source, "samples", "sample.pic")
        self.assertEqual(tovix.convert(sample, ".PNG"), tovix.convert(sample))
        self.assertEqual(tovix.convert(sample, widen=True), tovix.convert(sample, widen=3))
        self.assertNotEqual(tovix.convert(sample, widen=1), tovix.convert(sample, widen=3))
        self.assertEqual(tovix.convert(sample, widen=False), tovix.convert(sample))
        with self.assertRaises(ValueError):
            tovix.convert(sample, "bmp")
        with self.assertRaises(TypeError):
            tovix.convert(sample, widen="yes")


class Header(unittest.TestCase):
    def test_the_sample(self):
        sample = os.path.join(picture_sources.config.source, "samples", "sample.pic")
        with tovix.open(sample) as picture:
            self.assertEqual((picture.width, picture.height), (256, 192))
            self.assertEqual((picture.stored_width, picture.stored_height), (256, 192))
            self.assertEqual((picture.depth, picture.machine, picture.mode, picture.type_word), (15, 0, 0, 0))
            self.assertEqual(picture.aspect, (13, 9))
            self.assertEqual(picture.dpi, (90, 130))
            self.assertEqual(picture.resolution, (90, 130))
            self.assertEqual(picture.comment, "Tovix sample")
            self.assertEqual(picture.author, "tovix")
            self.assertIsNone(picture.palette)
            self.assertEqual(picture.info, tovix.Info(256, 192, 15, 0, 0, (13, 9), (0, 0), "Tovix sample", "tovix",
                                                      None))
            rows = list(picture.rows())
            self.assertEqual(len(rows), 192)
            self.assertTrue(all(len(row) == 256 * 3 for row in rows))
            self.assertFalse(picture.ran_past_end)
        with tovix.open(sample, widen=True) as picture:
            self.assertEqual((picture.width, picture.height), (342, 192))
            self.assertEqual((picture.info.width, picture.info.height), (342, 192))
            # Widened pixels are square: the library's resolution of the rows says so.
            self.assertEqual(picture.resolution, (100, 100))
            self.assertEqual(picture.dpi, (90, 130))

    def test_palette_position_and_a_file_that_ends_early(self):
        folder = picture_sources.config.encoder_pictures
        with tovix.open(os.path.join(folder, "x68k8_13x5.pic")) as picture:
            self.assertEqual(picture.depth, 8)
            self.assertEqual(len(picture.palette), 256 * 3)
            self.assertEqual(picture.info.palette, picture.palette)
        with tovix.open(os.path.join(folder, "x68k4_13x5.pic")) as picture:
            self.assertEqual(len(picture.palette), 16 * 3)
        with tovix.open(os.path.join(folder, "m15_4_16x6_at10_20_a2_1.pic")) as picture:
            self.assertEqual(picture.info.position, (10, 20))
            self.assertEqual(picture.info.aspect, (2, 1))
            self.assertEqual(picture.resolution, tovix.resolution(2, 1))
        with tovix.open(os.path.join(folder, "cut_last_byte.pic")) as picture:
            picture.to_bytes()
            self.assertTrue(picture.ran_past_end)

    def test_the_resolution_rule_of_the_bmp_writer(self):
        # (aspect, dpi): the pairs reduced by two first, small pairs scaled up.
        cases = [((1, 1), (100, 100)), ((13, 9), (90, 130)), ((2, 1), (50, 100)), ((1, 2), (100, 50)),
                 ((4, 2), (50, 100)), ((0, 0), (100, 100)), ((0, 5), (100, 100)), ((7, 9), (225, 175)),
                 ((33, 40), (400, 330)), ((255, 3), (3, 255)), ((6, 6), (100, 100))]
        for aspect, dpi in cases:
            with self.subTest(aspect=aspect):
                self.assertEqual(tovix.resolution(*aspect), dpi)


class Failures(unittest.TestCase):
    def test_a_closed_picture_raises_value_error_and_is_never_touched(self):
        # Rows taken after the close, from an iterator made before it: ValueError
        # (under AddressSanitizer, no use of the freed decoder either).
        sample = pathlib.Path(picture_sources.config.source) / "samples" / "sample.pic"
        for source in (str(sample), sample.read_bytes(), io.BytesIO(sample.read_bytes())):
            with self.subTest(source=type(source).__name__):
                picture = tovix.open(source)
                rows = picture.rows()
                first = next(rows)
                self.assertEqual(len(first), picture.width * 3)
                picture.close()
                with self.assertRaises(ValueError):
                    next(rows)
                # What needs the decoder raises; the header's fields, read at the open,
                # stay as a closed file's name does.
                for what, use in (("read", picture.read), ("to_png", picture.to_png),
                                  ("resolution", lambda: picture.resolution),
                                  ("ran_past_end", lambda: picture.ran_past_end)):
                    with self.subTest(use=what), self.assertRaises(ValueError):
                        use()
                self.assertEqual(picture.info.width, picture.width)
                picture.close()  # a second close does nothing

    def test_a_path_with_a_nul_is_refused_as_open_refuses_it(self):
        with tempfile.TemporaryDirectory() as scratch:
            path = os.path.join(scratch, "a.pic")
            with open(path, "wb") as file:
                file.write(b"PIC")
            for name in (path + "\0ignored", pathlib.Path(path + "\0x")):
                with self.subTest(name=repr(name)):
                    with self.assertRaises(ValueError):
                        tovix.open(name)
                    with self.assertRaises(ValueError):
                        open(name, "rb")

    def assertShortError(self, error, name, code):
        """A tovix.Error (an OSError) of the code whose message is one short line:
        the name and the library's reason."""
        self.assertIsInstance(error, tovix.Error)
        self.assertIsInstance(error, OSError)
        self.assertEqual(error.code, code)
        text = str(error)
        self.assertEqual(text, f"{name}: {tovix._library.strerror(code)}")
        self.assertNotIn("\n", text)

    def test_damaged_and_cut_data(self):
        sample = pathlib.Path(picture_sources.config.source) / "samples" / "sample.pic"
        data = sample.read_bytes()
        # A picture whose comment would show in a message that echoed the data.
        marked = b"PIC" + b"SECRET COMMENT " * 20 + data[3 + len("Tovix sample/MM/AUtovix"):]
        # (what, bytes, code: of the open or of the rows)
        cases = [("empty", b"", tovix._library.ERROR_NOT_PIC), ("not a PIC", b"GIF89a" + bytes(100), tovix._library.ERROR_NOT_PIC),
                 ("cut in the header", data[:12], tovix._library.ERROR_HEADER),
                 ("comment without its end", marked[:200], tovix._library.ERROR_HEADER),
                 ("cut in the data", data[:len(data) // 2], tovix._library.ERROR_TRUNCATED),
                 ("depth 32", b"PIC\x1a\x00\x00\x00\x00\x20\x00\x04\x00\x04" + bytes(8), tovix._library.ERROR_UNSUPPORTED),
                 ("width 0", b"PIC\x1a\x00\x00\x00\x00\x0f\x00\x00\x00\x04" + bytes(8), tovix._library.ERROR_HEADER)]
        with tempfile.TemporaryDirectory() as scratch:
            for what, damaged, code in cases:
                path = os.path.join(scratch, "bad.pic")
                with open(path, "wb") as file:
                    file.write(damaged)
                for source, name in ((damaged, "<bytes>"), (path, path), (io.BytesIO(damaged), "<file>")):
                    with self.subTest(case=what, source=name):
                        if hasattr(source, "seek"):
                            source.seek(0)
                        with self.assertRaises(tovix.Error) as raised:
                            tovix.convert(source)
                        self.assertShortError(raised.exception, name, code)
                        self.assertNotIn("SECRET", str(raised.exception))

    def test_open_failures_name_the_file(self):
        with tempfile.TemporaryDirectory() as scratch:
            cases = [("missing.pic", None, tovix._library.ERROR_OPEN), ("gif.pic", b"GIF89a", tovix._library.ERROR_NOT_PIC),
                     ("short.pic", b"PIC\x1a\x00\x00", tovix._library.ERROR_HEADER)]
            for name, data, code in cases:
                with self.subTest(case=name):
                    path = os.path.join(scratch, name)
                    if data is not None:
                        with open(path, "wb") as file:
                            file.write(data)
                    with self.assertRaises(OSError) as raised:
                        tovix.open(path)
                    self.assertShortError(raised.exception, path, code)
                    self.assertEqual(raised.exception.filename, path)
            # A directory is no picture; a name that is not one line is quoted.
            with self.assertRaises(tovix.Error) as raised:
                tovix.open(scratch)
            self.assertEqual(raised.exception.code, tovix._library.ERROR_OPEN)
            odd = os.path.join(scratch, "two\nlines.pic")
            with self.assertRaises(tovix.Error) as raised:
                tovix.open(odd)
            self.assertEqual(str(raised.exception).splitlines(), [f"{odd!r}: the file cannot be opened"])
        # Bytes are the picture's data, never a path, and never shown.
        with self.assertRaises(tovix.Error) as raised:
            tovix.open(b"/no/such/file.pic")
        self.assertShortError(raised.exception, "<bytes>", tovix._library.ERROR_NOT_PIC)
        self.assertIsNone(raised.exception.filename)

    def test_a_failing_file_object(self):
        sample = pathlib.Path(picture_sources.config.source) / "samples" / "sample.pic"
        data = sample.read_bytes()

        class Failing(io.RawIOBase):
            """Gives `good` bytes of the picture, then raises what it is given."""

            def __init__(self, good, exception):
                self.stream, self.good, self.exception = io.BytesIO(data[:good]), good, exception

            def readable(self):
                return True

            def readinto(self, buffer):
                count = self.stream.readinto(buffer)
                if count == 0:
                    raise self.exception
                return count

        for good in (5, len(data) // 2):
            with self.subTest(fails_after=good):
                with self.assertRaises(tovix.Error) as raised:
                    tovix.convert(Failing(good, OSError(5, "Input/output error")))
                self.assertEqual(raised.exception.code, tovix._library.ERROR_READ)
                self.assertEqual(str(raised.exception),
                                 "<file>: the data cannot be read: OSError: [Errno 5] Input/output error")
                self.assertIsInstance(raised.exception.__cause__, OSError)
                # An interrupt in the read goes on as it is.
                with self.assertRaises(KeyboardInterrupt):
                    with tovix.open(Failing(good, KeyboardInterrupt())) as picture:
                        picture.read()
        with open(sample) as text:
            with self.assertRaises(TypeError):
                tovix.open(text)
        with self.assertRaises(TypeError):
            tovix.open(42)

    def test_misuses(self):
        sample = os.path.join(picture_sources.config.source, "samples", "sample.pic")
        with self.assertRaises(tovix.Error) as raised:
            tovix.open(sample, widen=9)
        self.assertEqual(raised.exception.code, tovix._library.ERROR_ARGUMENT)
        picture = tovix.open(sample)
        picture.read()
        picture.close()
        with self.assertRaises(ValueError):
            picture.ran_past_end
        self.assertIn("closed", repr(picture))
        # The version the header of the source tree defines.
        with open(os.path.join(picture_sources.config.source, "include", "tovix.h"), encoding="utf-8") as header:
            parts = dict(re.findall(r"^#define TOVIX_VERSION_(MAJOR|MINOR|PATCH) (\d+)$", header.read(), re.M))
        self.assertEqual(tovix.version(), "{MAJOR}.{MINOR}.{PATCH}".format(**parts))

    def test_an_error_crosses_processes_whole(self):
        with self.assertRaises(tovix.Error) as raised:
            tovix.open(b"GIF89a")
        again = pickle.loads(pickle.dumps(raised.exception))
        self.assertEqual((type(again), again.code, str(again)), (tovix.Error, raised.exception.code,
                                                                  str(raised.exception)))

    def test_to_numpy_without_numpy_is_a_clear_import_error(self):
        sample = os.path.join(picture_sources.config.source, "samples", "sample.pic")
        code = ("import sys; sys.modules['numpy'] = None\n"
                "import tovix\n"
                "try:\n"
                "    tovix.open(sys.argv[1]).to_numpy()\n"
                "except ImportError as error:\n"
                "    print(error)\n")
        done = subprocess.run([sys.executable, "-c", code, sample], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("Picture.to_numpy() needs numpy", done.stdout)


class Readme(unittest.TestCase):
    def test_the_numpy_example_runs(self):
        if numpy is None:
            self.skipTest("numpy cannot be imported: the README's numpy example is not run")
        source = picture_sources.config.source
        readme = pathlib.Path(source, "README.md").read_text(encoding="utf-8")
        block = readme.split("<!-- numpy-example")[1].split("<!-- end numpy-example -->")[0]
        code = block.split("```python\n")[1].split("```")[0]
        sample = os.path.join(source, "samples", "sample.pic")
        status, files = convert(sample, ".q0")
        status, pngs = convert(sample, ".png", "-d-", outputs=("P.PNG",))
        with tempfile.TemporaryDirectory() as scratch:
            pathlib.Path(scratch, "sample.pic").write_bytes(pathlib.Path(sample).read_bytes())
            done = subprocess.run([sys.executable, "-c", code], cwd=scratch, capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            first = list(files["P.Q0"][:3])
            self.assertEqual(done.stdout, f"256 192 (0, 0) (90, 130)\n(192, 256, 3) uint8 {first}\n")
            self.assertTrue(pathlib.Path(scratch, "sample.png").read_bytes() == pngs["P.PNG"])


if __name__ == "__main__":
    picture_sources.run()
