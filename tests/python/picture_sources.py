"""What the Python tests share: the command line that ctest gives them (the tovix
program, the tool that writes the encoder pictures, the source tree), the pictures
to read (the encoder pictures of the golden list, the bundled sample, and the
corpus beside the source tree when it is there), and the program's own output for
a picture, which the package's and Pillow's pixels must equal.

A test module calls run() at its end: it parses the command line, writes the
encoder pictures and runs the module's tests verbosely. A module that lacks what
it needs exits with SKIPPED (77), which ctest shows as a skip."""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

SKIPPED = 77
config = argparse.Namespace()


def pictures():
    """(name, path) of every picture: the encoder's, the sample and the corpus."""
    found = sorted((path.name, path) for path in pathlib.Path(config.encoder_pictures).glob("*.pic"))
    found.append(("sample.pic", pathlib.Path(config.source) / "samples" / "sample.pic"))
    found.extend(sorted(("corpus/" + path.name, path) for path in corpus()))
    return found


def corpus():
    """The pictures of ../shared/corpus/ beside the source tree, or none."""
    folder = pathlib.Path(config.source).parent / "shared" / "corpus"
    return sorted(folder.glob("*.pic")) if folder.is_dir() else []


def convert(path, *options, outputs=("P.Q0",)):
    """Runs `tovix OPTIONS P.PIC` on a copy of the picture in a scratch directory:
    the exit status and the bytes of the named outputs that were made."""
    with tempfile.TemporaryDirectory() as scratch:
        shutil.copyfile(path, os.path.join(scratch, "P.PIC"))
        done = subprocess.run([config.tovix, *options, "P.PIC"], cwd=scratch, env={**os.environ, "LC_ALL": "C"},
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        files = {}
        for name in outputs:
            output = os.path.join(scratch, name)
            if os.path.exists(output):
                with open(output, "rb") as file:
                    files[name] = file.read()
        return done.returncode, files


def run():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tovix", required=True)
    parser.add_argument("--pictures-tool", required=True)
    parser.add_argument("--source", required=True)
    arguments, rest = parser.parse_known_args()
    vars(config).update({key: os.path.abspath(value) for key, value in vars(arguments).items()})
    with tempfile.TemporaryDirectory() as scratch:
        config.encoder_pictures = os.path.join(scratch, "pictures")
        subprocess.run([config.pictures_tool, config.encoder_pictures], check=True, stdout=subprocess.DEVNULL)
        if not corpus():
            print("no corpus beside the source tree: the corpus pictures are skipped")
        program = unittest.main(module="__main__", argv=[sys.argv[0], "-v", *rest], exit=False)
    sys.exit(0 if program.result.wasSuccessful() else 1)
