#!/usr/bin/env python3
"""The tovix package on libtovix.so through ctypes: every picture's rows are the Q0
output of the program, as stored and widened; the header fields; every failure is
a tovix.Error, an OSError with the library's text and code."""
import os
import tempfile
import unittest

import picture_sources
from picture_sources import convert, pictures

import tovix


def read_rows(path, widen=0):
    """The rows of the picture as one bytes object, or the tovix.Error that ended
    them."""
    try:
        with tovix.open(path, widen=widen) as picture:
            return picture.read()
    except tovix.Error as error:
        return error


class Rows(unittest.TestCase):
    def test_every_picture_gives_the_q0_output_as_stored_and_widened(self):
        for name, path in pictures():
            for options, widen in (((".q0",), 0), ((".q0", "-x"), 3)):
                with self.subTest(picture=name, widen=widen):
                    status, files = convert(path, *options)
                    rows = read_rows(path, widen)
                    if status != 0:
                        self.assertIsInstance(rows, tovix.Error, "the program fails on it")
                        self.assertIsInstance(rows, OSError)
                    else:
                        self.assertNotIsInstance(rows, tovix.Error)
                        self.assertTrue(rows == files["P.Q0"], "the rows differ from the Q0 output")

    def test_from_bytes_and_index_rows(self):
        for name, path in pictures():
            with self.subTest(picture=name):
                data = path.read_bytes()
                try:
                    with tovix.open(path) as picture:
                        expected = picture.read()
                except tovix.Error as error:
                    with self.assertRaises(tovix.Error) as raised:
                        with tovix.from_bytes(data) as picture:
                            picture.read()
                    self.assertEqual(raised.exception.code, error.code)
                    continue
                with tovix.from_bytes(data) as picture:
                    self.assertTrue(picture.read() == expected)
                with tovix.from_bytes(data) as picture:
                    indices = b"".join(picture.index_rows())
                    self.assertEqual(len(indices), picture.width * picture.height)
                    if picture.palette is not None:
                        # The indices through the palette are the RGB rows.
                        colours = [picture.palette[3 * i:3 * i + 3] for i in range(len(picture.palette) // 3)]
                        self.assertTrue(b"".join(colours[i] for i in indices) == expected)


class Header(unittest.TestCase):
    def test_the_sample(self):
        sample = os.path.join(picture_sources.config.source, "samples", "sample.pic")
        with tovix.open(sample) as picture:
            self.assertEqual((picture.width, picture.height), (256, 192))
            self.assertEqual((picture.stored_width, picture.stored_height), (256, 192))
            self.assertEqual((picture.depth, picture.machine, picture.mode, picture.type_word), (15, 0, 0, 0))
            self.assertEqual(picture.aspect, (13, 9))
            self.assertEqual(picture.dpi, (90, 130))
            self.assertEqual(picture.comment, "Tovix sample")
            self.assertEqual(picture.author, "tovix")
            self.assertIsNone(picture.palette)
            rows = list(picture.rows())
            self.assertEqual(len(rows), 192)
            self.assertTrue(all(len(row) == 256 * 3 for row in rows))
            self.assertFalse(picture.ran_past_end)
        with tovix.open(sample, widen=3) as picture:
            self.assertEqual((picture.width, picture.height), (342, 192))

    def test_palette_pictures_and_a_file_that_ends_early(self):
        folder = picture_sources.config.encoder_pictures
        with tovix.open(os.path.join(folder, "x68k8_13x5.pic")) as picture:
            self.assertEqual(picture.depth, 8)
            self.assertEqual(len(picture.palette), 256 * 3)
        with tovix.open(os.path.join(folder, "x68k4_13x5.pic")) as picture:
            self.assertEqual(len(picture.palette), 16 * 3)
        with tovix.open(os.path.join(folder, "cut_last_byte.pic")) as picture:
            picture.read()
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
    def test_every_failure_is_a_tovix_error(self):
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
                    self.assertIsInstance(raised.exception, tovix.Error)
                    self.assertEqual(raised.exception.code, code)
                    self.assertIn(tovix._library.strerror(code), str(raised.exception))
                    self.assertIn(name, str(raised.exception))
        with self.assertRaises(tovix.Error):
            tovix.from_bytes(b"")
        sample = os.path.join(picture_sources.config.source, "samples", "sample.pic")
        with self.assertRaises(tovix.Error) as raised:
            tovix.open(sample, widen=9)
        self.assertEqual(raised.exception.code, tovix._library.ERROR_ARGUMENT)
        picture = tovix.open(sample)
        picture.read()
        with self.assertRaises(ValueError):
            picture.read()
        picture.close()
        with self.assertRaises(ValueError):
            picture.ran_past_end
        self.assertEqual(tovix.version(), "1.2.0")


if __name__ == "__main__":
    picture_sources.run()
