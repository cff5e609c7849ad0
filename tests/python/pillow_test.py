#!/usr/bin/env python3
"""PIC pictures in Pillow through `import tovix.pillow`: every picture opens with
exactly the library's pixels (the program's Q0 output, not widened); palette
pictures in mode P with their palette and indices, the others in RGB; info holds
the comment, the author, the aspect, the position and the resolution the
program's BMP output carries; a damaged file raises an OSError (tovix.Error), never anything else.
Skipped (77) without Pillow."""
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import picture_sources
from picture_sources import convert, pictures

import tovix


def bmp_dpi(bmp):
    """The resolution of a BMP file of the program: its pixels per metre over 40."""
    horizontal, vertical = struct.unpack_from("<ii", bmp, 38)
    return horizontal // 40, vertical // 40


class Pixels(unittest.TestCase):
    def test_every_picture_has_the_librarys_pixels_and_mode(self):
        for name, path in pictures():
            with self.subTest(picture=name):
                status, files = convert(path, ".q0")
                if status != 0:
                    with self.assertRaises(OSError) as raised:
                        with Image.open(path) as image:
                            image.load()
                    # A file that begins with "PIC" is ours to refuse, with the
                    # library's text; any other is not one Pillow can identify.
                    ours = path.read_bytes().startswith(b"PIC")
                    self.assertIsInstance(raised.exception, tovix.Error if ours else UnidentifiedImageError)
                    continue
                with tovix.open(path) as picture:
                    palette = picture.palette
                    indices = b"".join(picture.index_rows())
                with Image.open(path) as image:
                    self.assertEqual(image.format, "PIC")
                    self.assertEqual(image.get_format_mimetype(), "image/x-x68k-pic")
                    self.assertEqual(image.mode, "P" if palette is not None else "RGB")
                    self.assertTrue(image.convert("RGB").tobytes() == files["P.Q0"], "the pixels differ from Q0")
                    if palette is not None:
                        self.assertTrue(image.tobytes() == indices, "the indices differ from the library's")
                        self.assertEqual(bytes(image.getpalette()[:len(palette)]), palette)

    def test_info_holds_comment_author_aspect_position_and_the_bmp_resolution(self):
        for name, path in pictures():
            with self.subTest(picture=name):
                status, files = convert(path, ".bmp", outputs=("P.BMP",))
                if status != 0:
                    continue
                with tovix.open(path) as picture, Image.open(path) as image:
                    self.assertEqual(image.info["comment"], picture.comment)
                    self.assertEqual(image.info["author"], picture.author)
                    self.assertEqual(image.info["aspect"], picture.aspect)
                    self.assertEqual(image.info["position"], picture.position)
                    self.assertEqual(image.info["dpi"], bmp_dpi(files["P.BMP"]))
        placed = os.path.join(picture_sources.config.encoder_pictures, "m15_4_16x6_at10_20_a2_1.pic")
        with Image.open(placed) as image:
            self.assertEqual(image.info["position"], (10, 20))

    def test_the_sample_and_a_file_object(self):
        sample = os.path.join(picture_sources.config.source, "samples", "sample.pic")
        with open(sample, "rb") as file:
            data = file.read()
        with Image.open(io.BytesIO(data)) as image:
            self.assertEqual(image.size, (256, 192))
            self.assertEqual(image.mode, "RGB")
            self.assertEqual(image.info["comment"], "Tovix sample")
            self.assertEqual(image.info["author"], "tovix")
            self.assertEqual(image.info["aspect"], (13, 9))
            self.assertEqual(image.info["position"], (0, 0))
            self.assertEqual(image.info["dpi"], (90, 130))
            with tovix.from_bytes(data) as picture:
                first = next(picture.rows())[:3]
            self.assertEqual(image.getpixel((0, 0)), tuple(first))


class Readme(unittest.TestCase):
    def test_the_readme_example_runs(self):
        with open(os.path.join(picture_sources.config.source, "README.md"), encoding="utf-8") as file:
            readme = file.read()
        block = readme.split("<!-- python-example")[1].split("<!-- end python-example -->")[0]
        code = block.split("```python\n")[1].split("```")[0]
        sample = os.path.join(picture_sources.config.source, "samples", "sample.pic")
        with tempfile.TemporaryDirectory() as scratch:
            shutil.copyfile(sample, os.path.join(scratch, "sample.pic"))
            done = subprocess.run([sys.executable, "-c", code], cwd=scratch, capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(done.stdout, "256 192 15 (13, 9) Tovix sample\nRGB (256, 192) tovix (90, 130)\n")
            with Image.open(os.path.join(scratch, "sample.png")) as png, Image.open(sample) as pic:
                self.assertTrue(png.convert("RGB").tobytes() == pic.convert("RGB").tobytes())
            with Image.open(os.path.join(scratch, "wide.png")) as wide:
                self.assertEqual(wide.size, (342, 192))
                self.assertTrue(wide.tobytes() == convert(sample, ".q0", "-x")[1]["P.Q0"])


class Damage(unittest.TestCase):
    def test_damaged_files_raise_an_oserror(self):
        sample = os.path.join(picture_sources.config.source, "samples", "sample.pic")
        with open(sample, "rb") as file:
            data = file.read()
        # (what, bytes, where it fails: at Image.open or at load)
        cases = [("header cut short", data[:12], "open"), ("comment without its end", b"PIC" + b"c" * 9000, "open"),
                 ("data cut in the middle", data[:len(data) // 2], "load"),
                 ("depth 32", b"PIC\x1a\x00\x00\x00\x00\x20\x00\x04\x00\x04" + bytes(8), "open"),
                 ("width 0", b"PIC\x1a\x00\x00\x00\x00\x0f\x00\x00\x00\x04" + bytes(8), "open")]
        with tempfile.TemporaryDirectory() as scratch:
            for what, damaged, where in cases:
                with self.subTest(case=what):
                    path = os.path.join(scratch, "bad.pic")
                    with open(path, "wb") as file:
                        file.write(damaged)
                    opened = False
                    with self.assertRaises(OSError) as raised:
                        with Image.open(path) as image:
                            opened = True
                            image.load()
                    self.assertEqual(opened, where == "load")
                    self.assertIsInstance(raised.exception, tovix.Error)
            # Not a PIC picture at all, by its name alone: Pillow's own error.
            path = os.path.join(scratch, "gif.pic")
            with open(path, "wb") as file:
                file.write(b"not a picture")
            with self.assertRaises(UnidentifiedImageError):
                Image.open(path)

    def test_load_truncated_images_keeps_the_rows_read(self):
        sample = os.path.join(picture_sources.config.source, "samples", "sample.pic")
        with open(sample, "rb") as file:
            cut = file.read()[:1200]
        ImageFile.LOAD_TRUNCATED_IMAGES = True
        try:
            with Image.open(io.BytesIO(cut)) as image:
                image.load()
                rows = image.tobytes()
        finally:
            ImageFile.LOAD_TRUNCATED_IMAGES = False
        self.assertEqual(len(rows), 256 * 192 * 3)
        self.assertNotEqual(rows[:256 * 3], bytes(256 * 3), "the top row was read")
        self.assertEqual(rows[-256 * 3:], bytes(256 * 3), "the bottom row is black")


if __name__ == "__main__":
    try:
        from PIL import Image, ImageFile, UnidentifiedImageError
        import tovix.pillow  # noqa: F401 (registers the format)
    except ImportError as missing:
        print(f"Pillow cannot be imported ({missing}): skipped")
        raise SystemExit(picture_sources.SKIPPED)
    picture_sources.run()
