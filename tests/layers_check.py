#!/usr/bin/env python3
"""The layers of src/ hold: every #include "folder/..." of a unit names its own
layer or one below it (CONTRIBUTING.md draws them). Prints each include that
points upwards or sideways and fails when there is one."""
import pathlib
import re
import sys

# Each layer and the layers it may include, itself among them.
ALLOWED = {
    "platform": {"platform"},
    "base": {"base", "platform"},
    "pic": {"pic", "base", "platform"},
    "lineproc": {"lineproc", "pic", "base", "platform"},
    "writers": {"writers", "lineproc", "pic", "base", "platform"},
    "pc98": {"pc98", "writers", "base", "platform"},
    "libtovix": {"libtovix", "writers", "lineproc", "pic", "base", "platform"},
    "voice": {"voice", "base", "platform"},
    "archive": {"archive", "base", "platform"},
    "cli": {"cli", "archive", "voice", "pc98", "writers", "lineproc", "pic", "base", "platform"},
    "encoder": {"encoder", "pic", "base", "platform"},
    "readers": {"readers", "base", "platform"},
    "encode_cli": {"encode_cli", "voice", "encoder", "readers", "pic", "base", "platform"},
    # The gdk-pixbuf loader, the Qt image plugins and the thumbnailer are clients
    # of the C API: tovix.h and nothing below it.
    "pixbuf": {"pixbuf"},
    "qt": {"qt"},
    "thumbnailer": {"thumbnailer"},
    # So is the web page's glue, compiled into the page's WebAssembly.
    "web": {"web"},
}
# The layers that reach the library through its C API, tovix.h.
API_USERS = ("libtovix", "pixbuf", "qt", "thumbnailer", "web")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def main(root):
    src = pathlib.Path(root) / "src"
    wrong = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        layer = path.relative_to(src).parts[0]
        if layer not in ALLOWED:
            wrong.append(f"{path}: a folder that is no layer")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if target == "tovix.h":
                if layer not in API_USERS:
                    wrong.append(f"{path}:{number}: the C API header outside the library")
                continue
            folder = target.split("/")[0] if "/" in target else layer
            if folder not in ALLOWED[layer]:
                wrong.append(f"{path}:{number}: {layer}/ includes {target}")
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
