#!/usr/bin/env python3
"""examples/dask_convert.py on a LocalCluster of two worker processes, over a small
tree of the encoder's pictures, the sample and corpus pictures in folders: each
PNG is the program's `tovix .png -d-` output (and with --widen its `-x` output),
in the same folder under the target; a picture the program cannot convert fails
alone, told on standard error, leaving no PNG, no temporary file and an older PNG
as it was; one whose data ends early is converted and told; the exit status says
whether every picture went through. Skipped (77) without Dask's distributed."""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

import picture_sources
from picture_sources import convert


def files_under(folder):
    return sorted(str(path.relative_to(folder)) for path in pathlib.Path(folder).rglob("*") if path.is_file())


class DaskExample(unittest.TestCase):
    def make_tree(self, scratch):
        """A source tree: (relative path, picture) of each PIC file in it."""
        encoder = pathlib.Path(picture_sources.config.encoder_pictures)
        chosen = [("x68k/X68K15.PIC", encoder / "x68k15_24x10.pic"), ("x68k/x68k8.pic", encoder / "x68k8_13x5.pic"),
                  ("x68k/deeper/x68k24.Pic", encoder / "x68k24_24x10.pic"), ("m1/pairs.pic", encoder / "m1_pairs_12x5.pic"),
                  ("m1/wide.pic", encoder / "m1_16_320x400.pic"), ("sample.pic", pathlib.Path(picture_sources.config.source) / "samples" / "sample.pic"),
                  ("damaged/cut_middle.pic", encoder / "cut_middle.pic"), ("damaged/last_byte.pic", encoder / "cut_last_byte.pic")]
        chosen += [(f"corpus/{path.name}", path) for path in picture_sources.corpus()[:3]]
        source = os.path.join(scratch, "source")
        for relative, picture in chosen:
            os.makedirs(os.path.dirname(os.path.join(source, relative)), exist_ok=True)
            shutil.copyfile(picture, os.path.join(source, relative))
        # Not a picture by its name: left alone.
        with open(os.path.join(source, "notes.txt"), "w") as notes:
            notes.write("not a picture\n")
        return source, chosen

    def run_example(self, source, target, *options):
        script = os.path.join(picture_sources.config.source, "examples", "dask_convert.py")
        return subprocess.run([sys.executable, script, source, target, "--workers", "2", *options],
                              capture_output=True, text=True, timeout=240)

    def test_a_tree_on_two_workers_gives_the_programs_pngs(self):
        with tempfile.TemporaryDirectory() as scratch:
            source, chosen = self.make_tree(scratch)
            target = os.path.join(scratch, "target")
            os.makedirs(os.path.join(target, "damaged"))
            old = os.path.join(target, "damaged", "cut_middle.png")
            with open(old, "wb") as file:
                file.write(b"an older PNG")
            for options, widen in (((".png", "-d-"), []), ((".png", "-d-", "-x"), ["--widen"])):
                with self.subTest(widen=bool(widen)):
                    done = self.run_example(source, target, *widen)
                    self.assertEqual(done.returncode, 1, done.stderr)
                    expected = {}
                    for relative, picture in chosen:
                        status, files = convert(picture, *options, outputs=("P.PNG",))
                        stem, extension = os.path.splitext(relative)
                        name = stem + (".PNG" if extension == ".PIC" else ".png")
                        if status == 0:
                            expected[name] = files["P.PNG"]
                        else:
                            self.assertIn(f"tovix: {os.path.join(source, relative)}: ", done.stderr)
                    for name, png in expected.items():
                        with open(os.path.join(target, name), "rb") as file:
                            self.assertTrue(file.read() == png, f"{name} is not the program's PNG")
                    # Only the PNGs and the older one, which the failure left as it was.
                    self.assertEqual(files_under(target), sorted([*expected, "damaged/cut_middle.png"]))
                    with open(old, "rb") as file:
                        self.assertEqual(file.read(), b"an older PNG")
                    self.assertIn(f"tovix: {os.path.join(source, 'damaged/last_byte.pic')}: the picture data ends early",
                                  done.stderr)
                    self.assertIn(f"{len(expected)} of {len(chosen)} pictures converted", done.stdout)

    def test_a_whole_tree_converts_with_status_0(self):
        with tempfile.TemporaryDirectory() as scratch:
            source = os.path.join(scratch, "pictures")
            os.makedirs(os.path.join(source, "a"))
            sample = os.path.join(picture_sources.config.source, "samples", "sample.pic")
            shutil.copyfile(sample, os.path.join(source, "a", "SAMPLE.PIC"))
            # Into the source tree itself, beside the picture.
            done = self.run_example(source, source)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(files_under(source), ["a/SAMPLE.PIC", "a/SAMPLE.PNG"])
            self.assertTrue(pathlib.Path(source, "a", "SAMPLE.PNG").read_bytes() ==
                            convert(sample, ".png", "-d-", outputs=("P.PNG",))[1]["P.PNG"])


if __name__ == "__main__":
    try:
        import distributed  # noqa: F401
    except ImportError as missing:
        print(f"Dask's distributed cannot be imported ({missing}): skipped")
        raise SystemExit(picture_sources.SKIPPED)
    picture_sources.run()
