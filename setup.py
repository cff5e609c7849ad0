"""The build of the tovix wheel (pyproject.toml has the package's metadata): the
pure-Python package of python/tovix and, built by CMake from this tree, the shared
library libtovix.so.1 beside its modules, where the package loads it from. The
library is the only binary, reached through ctypes, so the wheel fits every
Python 3 of the platform: its tag is py3-none-<platform>.

The CMake step configures a build of the library alone (no tests, programs or
loaders) under setuptools' build folder, build-python/, and builds the target
tovix_shared; CMAKE_BUILD_PARALLEL_LEVEL sets its jobs, TOVIX_CMAKE_ARGS adds
arguments to its configuration. It needs what the library needs and nothing the
programs, loaders or tests need: CMake, a C++20 compiler, libpng and zlib
(Debian: cmake g++ libpng-dev zlib1g-dev, which tools/install_deps.sh installs
with the rest)."""
import os
import re
import shlex
import shutil
import subprocess

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

try:
    from setuptools.command.bdist_wheel import bdist_wheel  # setuptools 70.1 and later
except ImportError:
    from wheel.bdist_wheel import bdist_wheel

ROOT = os.path.dirname(os.path.abspath(__file__))
BUILD_BASE = "build-python"
SONAME = "libtovix.so.1"


def library_version():
    """The library's version as include/tovix.h defines it: major.minor.patch."""
    with open(os.path.join(ROOT, "include", "tovix.h"), encoding="utf-8") as header:
        parts = dict(re.findall(r"^#define TOVIX_VERSION_(MAJOR|MINOR|PATCH) (\d+)$", header.read(), re.M))
    return ".".join(parts[part] for part in ("MAJOR", "MINOR", "PATCH"))


def build_library(folder):
    """Configures (once) and builds libtovix in the folder; the path of the library."""
    if shutil.which("cmake") is None:
        raise SystemExit("the tovix wheel builds libtovix with CMake, which is not installed "
                         "(Debian: tools/install_deps.sh, or apt install cmake g++ libpng-dev)")
    configure = ["cmake", "-S", ROOT, "-B", folder, "-DCMAKE_BUILD_TYPE=Release", "-DTOVIX_TESTS=OFF",
                 "-DTOVIX_PROGRAMS=OFF", "-DTOVIX_PIXBUF=OFF", "-DTOVIX_QT=OFF", "-DTOVIX_STATIC=OFF"]
    if shutil.which("ninja") and not os.path.exists(os.path.join(folder, "CMakeCache.txt")):
        configure += ["-G", "Ninja"]
    configure += shlex.split(os.environ.get("TOVIX_CMAKE_ARGS", ""))
    subprocess.run(configure, check=True)
    subprocess.run(["cmake", "--build", folder, "--target", "tovix_shared"], check=True)
    return os.path.join(folder, SONAME)


class BuildWithLibrary(build_py):
    """The package's modules, then the library beside them (in the source folder for
    an editable install, whose modules are there)."""

    def run(self):
        super().run()
        library = build_library(os.path.join(os.path.abspath(self.get_finalized_command("build").build_temp),
                                             "libtovix"))
        package = os.path.join(ROOT, "python", "tovix") if getattr(self, "editable_mode", False) \
            else os.path.join(self.build_lib, "tovix")
        self.mkpath(package)
        # The file itself, not the link CMake makes to it.
        shutil.copyfile(os.path.realpath(library), os.path.join(package, SONAME))


class LibraryDistribution(Distribution):
    """A distribution with a binary in it, installed where the platform's files go."""

    def has_ext_modules(self):
        return True


class PlatformWheel(bdist_wheel):
    """A wheel for every Python 3 of this platform: the library is no extension module
    of one interpreter."""

    def finalize_options(self):
        super().finalize_options()
        self.root_is_pure = False

    def get_tag(self):
        return "py3", "none", super().get_tag()[2]


os.makedirs(os.path.join(ROOT, BUILD_BASE), exist_ok=True)
setup(
    version=library_version(),
    distclass=LibraryDistribution,
    cmdclass={"build_py": BuildWithLibrary, "bdist_wheel": PlatformWheel},
    options={"build": {"build_base": BUILD_BASE}, "egg_info": {"egg_base": BUILD_BASE}},
)
