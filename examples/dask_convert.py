#!/usr/bin/env python3
"""Converts a tree of PIC pictures to PNG files on a Dask cluster, one task per
picture: each PNG holds the bytes that `tovix .png -d-` writes for its picture.

    python3 examples/dask_convert.py SOURCE TARGET             # a LocalCluster here
    python3 examples/dask_convert.py SOURCE TARGET --scheduler tcp://host:8786

Every file of SOURCE and its folders whose name ends in .pic (in any case) becomes
the PNG of the same relative path under TARGET (X.PIC gives X.PNG, x.pic x.png;
TARGET may be SOURCE itself). Without --scheduler the pictures are converted on a
LocalCluster of --workers worker processes with --threads threads each; with it,
on the cluster of that scheduler, whose workers must have the tovix package (the
wheel of `pip wheel .`) and must see SOURCE and TARGET at the same paths (storage
every worker mounts).

A worker writes each PNG under a temporary name in its folder and renames it over
the target in one step, so that nobody ever sees a part of a PNG: a picture that
fails leaves nothing behind, and a PNG already there stays as it was. Each picture
that fails is told on standard error as `tovix: PATH: reason`, and so is one whose
data ended a little early (converted as the converter converts it, its last rows
made up); the exit status is 0 when every picture was converted, 1 otherwise."""
import argparse
import contextlib
import os
import secrets
import sys


def pictures_of(source):
    """The relative paths of the PIC files under source, sorted."""
    found = []
    for folder, subfolders, files in os.walk(source):
        subfolders.sort()
        for name in files:
            if name.lower().endswith(".pic"):
                found.append(os.path.relpath(os.path.join(folder, name), source))
    return sorted(found)


def png_name(relative):
    """X.PIC gives X.PNG, any other case of the extension .png."""
    stem, extension = os.path.splitext(relative)
    return stem + (".PNG" if extension == ".PIC" else ".png")


def write_whole(path, data):
    """Writes the file under a temporary name beside it, on the disk, then renames it
    over the path: the path holds the old file or the whole new one, never a part."""
    folder = os.path.dirname(path) or "."
    os.makedirs(folder, exist_ok=True)
    temporary = os.path.join(folder, f".{os.path.basename(path)}.{secrets.token_hex(6)}.part")
    descriptor = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666)
    try:
        with os.fdopen(descriptor, "wb") as file:
            file.write(data)
            file.flush()
            os.fsync(file.fileno())
        os.replace(temporary, path)
    except BaseException:
        with contextlib.suppress(FileNotFoundError):
            os.unlink(temporary)
        raise


def convert_picture(relative, source, target, widen):
    """The task of one picture, run on a worker: its PNG written whole. Gives the
    relative path, the failure's text or None, and whether rows were made up past
    the end of the picture's data."""
    import tovix  # on the worker

    output = os.path.join(target, png_name(relative))
    try:
        with tovix.open(os.path.join(source, relative), widen=widen) as picture:
            png = picture.to_png()
            made_up = picture.ran_past_end
        write_whole(output, png)
    except tovix.Error as error:
        return relative, str(error), False
    except OSError as error:
        return relative, f"{output}: {error.strerror or error}", False
    return relative, None, made_up


def run(arguments):
    from dask.distributed import Client, LocalCluster, as_completed

    source = os.path.abspath(arguments.source)
    target = os.path.abspath(arguments.target)
    relatives = pictures_of(source)
    failed = 0
    # The client goes before the cluster it talks to.
    with contextlib.ExitStack() as stack:
        if arguments.scheduler:
            client = stack.enter_context(Client(arguments.scheduler))
        else:
            cluster = stack.enter_context(LocalCluster(n_workers=arguments.workers,
                                                       threads_per_worker=arguments.threads, processes=True,
                                                       dashboard_address=arguments.dashboard))
            client = stack.enter_context(Client(cluster))
        futures = client.map(convert_picture, relatives, source=source, target=target, widen=arguments.widen)
        for future in as_completed(futures):
            relative, problem, made_up = future.result()
            if problem is not None:
                failed += 1
                print(f"tovix: {problem}", file=sys.stderr)
            elif made_up:
                print(f"tovix: {os.path.join(source, relative)}: the picture data ends early: its last rows are "
                      "made up", file=sys.stderr)
    print(f"{len(relatives) - failed} of {len(relatives)} pictures converted to PNG in {target}")
    return 0 if failed == 0 else 1


def main():
    parser = argparse.ArgumentParser(description="Converts a tree of PIC pictures to PNG files on a Dask cluster.")
    parser.add_argument("source", help="the folder of the PIC pictures (searched with its folders)")
    parser.add_argument("target", help="the folder the PNG files go to, in the same folders")
    parser.add_argument("--scheduler", metavar="ADDRESS", help="a running cluster's scheduler (default: a LocalCluster)")
    parser.add_argument("--workers", type=int, default=2, help="the LocalCluster's worker processes (default 2)")
    parser.add_argument("--threads", type=int, default=1, help="threads of each of its workers (default 1)")
    parser.add_argument("--dashboard", metavar="ADDRESS", default=None,
                        help="where the LocalCluster serves its dashboard, such as :8787 (default: none)")
    parser.add_argument("--widen", type=int, nargs="?", const=3, default=0, metavar="N",
                        help="widen non-square pixels as tovix -x (N 1 to 5, as -x1 to -x5; default 3)")
    return run(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())
