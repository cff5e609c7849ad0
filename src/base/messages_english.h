// The program's texts in English, for every locale that is neither Japanese nor C
// or POSIX (and for tovix-encode's C and POSIX locales): one entry for each entry of
// messages_japanese.h, under the same name and in the same order, with the same
// printf arguments in the same order. What each says and when is glossed there.
//
// Not a header of its own: messages.cpp includes it with TOVIX_TEXT and
// TOVIX_ENCODE_TEXT defined as it needs.

// --- The command line and the batch loop ---------------------------------------------
// In English the usage is the help, for -?, - and no arguments as for --help.
#define TOVIX_ENGLISH_HELP \
    "Usage: tovix [.FMT] [OPTION]... PICTURE...\n" \
    "Convert PIC pictures (Sharp X68000 and others) to PNG, TIFF, BMP, raw RGB, Q0,\n" \
    "PMT, PMY or DJP files, or show them on an emulated PC-9801 screen.\n" \
    "\n" \
    "Output format (default .q0):\n" \
    "  .tif .bmp .png .rgb .q0 .pmt .pmy .djp\n" \
    "Options:\n" \
    "  -o<FILE>      write the output to FILE (the first picture only)\n" \
    "  -i            show the headers only\n" \
    "  -ipr, -fal    with .rgb and .q0, write an .IPR (or .FAL) info file\n" \
    "  -ti, -tm      with .tif, Intel (II) or Motorola (MM) byte order\n" \
    "  -a[M:N]       take the pixel aspect as M:N (1:1 without numbers)\n" \
    "  -mm           keep the /MM/ header of the comment in PMT, PMY and PNG files\n" \
    "  -m<N>[:M]     reduce colours by ordered dither: -m3 8, -m4 16, -m8 256 colours;\n" \
    "                M: 0 the 8x8 pattern (default), 1 to 4 the 4x4 patterns\n" \
    "  -d, -d-       give the output the input's date (default) / do not\n" \
    "  -x[N]         widen pictures with wide pixels by (N+1)/N (N 1 to 5, default 3)\n" \
    "  -98           show the pictures on the PC-9801 screen (implies -x4)\n" \
    "  -k            with -98, wait for a key after each picture (ESC stop, CR next,\n" \
    "                space or TAB the other bank, T text on/off)\n" \
    "  --keep-going  go on with the other pictures when one cannot be converted\n" \
    "  --recursive   also the folders below: a folder (one that exists, or a name\n" \
    "                ending in /) and every folder in it, links to folders not\n" \
    "                followed; a name or pattern (default *.pic) applies in each\n" \
    "  --output-dir=DIR\n" \
    "                write the outputs into DIR (made when missing), with the\n" \
    "                folders below a --recursive folder made in it as well\n" \
    "  --no-backup   replace an old output without keeping it as .bak\n" \
    "  --jobs[=N]    convert N pictures at once (default: one for each CPU); what\n" \
    "                is printed and written is what one at a time gives\n" \
    "  -h, --help    show this help\n" \
    "  --version     show the version and the licence\n" \
    "\n" \
    "Names may hold the wildcards *, ? and [...] (quote them for the shell); a name\n" \
    "without extension gets .pic. Outputs are written beside their pictures unless\n" \
    "--output-dir says where. The exit status is 0 when every picture named was\n" \
    "converted (or shown), else 1.\n"

// Usage and help stay two entries although they share one macro here, because messages.h declares
// a name for each entry of the Japanese list, where the two texts differ: the Japanese usage gives
// -x as N 2 to 5 and stops before --keep-going, while its help gives 1 to 5 and goes on to
// --version. An edit to the macro therefore changes both English texts at once, but its Japanese
// counterpart may belong in one entry or both. Only name and text stand here; where the text goes
// and whether it follows a picture's name are stated in the Japanese entry (R, false).
TOVIX_TEXT(usage, TOVIX_ENGLISH_HELP)
TOVIX_TEXT(help, TOVIX_ENGLISH_HELP)
TOVIX_TEXT(version, "tovix " TOVIX_PROGRAM_VERSION "\nLicence: MIT (see LICENSE). There is NO WARRANTY.\n")
TOVIX_TEXT(unknownFormat, "unknown output format (see tovix --help)\n")
TOVIX_TEXT(aspectTooLarge, "an aspect value is greater than 255\n")
TOVIX_TEXT(badOption, "bad option -%s (see tovix --help)\n")
TOVIX_TEXT(aborted, "interrupted\n")
TOVIX_TEXT(noMatch, "%s: no such file\n")
TOVIX_TEXT(noPatternMatch, "no file matches %s\n")
TOVIX_TEXT(noSuchFolder, "%s: no such folder\n")
TOVIX_TEXT(outputNameIsFolder, "-o%s names a folder (to write into a folder, use --output-dir=%s)\n")
TOVIX_TEXT(outputNameAndFolder, "-o and --output-dir cannot be used together\n")
TOVIX_TEXT(jobsOnScreen, "--jobs cannot be used with -98 or -k: the screen shows one picture at a time\n")
TOVIX_TEXT(summary, "%d converted, %d failed\n")

// --- The conversion driver and the header report -------------------------------------
TOVIX_TEXT(widening, "           wide X68000 pixels: width times %d/%d (%d -> %d pixels)\n")
TOVIX_TEXT(dither, "           reduced to %d-bit colour by dither\n")
TOVIX_TEXT(badAspect, "the aspect ratio is wrong; 1:1 is taken\n")
TOVIX_TEXT(sizeLine, "           size %4d*%-4d %2d-bit colour  aspect=%d:%-2d type=%02x  (%d,%d)-(%d,%d)\n")
TOVIX_TEXT(tiffResolution, "           TIFF resolution (x,y)=(%lddpi,%lddpi)\n")
TOVIX_TEXT(bmpResolution, "           BMP resolution (x,y)=(%lddpm,%lddpm)\n")
TOVIX_TEXT(pngResolution, "           PNG resolution (x,y)=(%lddpm,%lddpm)\n")
TOVIX_TEXT(commentLine, "           comment: %s\n")

// --- Archives (the picture's name is the member's: ARCHIVE!/PATH) --------------------
TOVIX_TEXT(archiveMemberOutside, "the member's path leaves the archive's folder; it is not converted\n")
TOVIX_TEXT(archiveMemberTooLarge, "too large for a picture in an archive (%lld bytes); it is not read\n")
TOVIX_TEXT(archiveDamaged, "the archive is damaged or cut short; what follows is not read\n")
TOVIX_TEXT(archiveTooManyMembers, "the archive holds more than %d members; the rest are not read\n")
TOVIX_TEXT(archivesUnavailable, "an archive: reading it needs libarchive (libarchive.so.13)\n")
TOVIX_TEXT(archiveNoPicture, "no PIC picture to convert in the archive\n")
TOVIX_TEXT(imageChainLoops, "its cluster chain loops; it is not read\n")
TOVIX_TEXT(imageChainLeaves, "its cluster chain leaves the disk or is broken; it is not read\n")
TOVIX_TEXT(imageSizePastEnd, "its size is past the end of its clusters; it is not read\n")
TOVIX_TEXT(imageCrossLinked, "its clusters belong to another file too; it is not read\n")
TOVIX_TEXT(imageHoldsItself, "the folder holds itself or a folder above it; it is not read\n")
TOVIX_TEXT(imageTooDeep, "the folder is nested deeper than %d folders; it is not read\n")
TOVIX_TEXT(imageTooManyEntries, "the disk holds more than %d files and folders; the rest are not read\n")
TOVIX_TEXT(imageNoFileSystem, "the disk image holds no Human68k or MS-DOS file system; it is not read\n")
TOVIX_TEXT(imageTooLarge, "too large for a disk image in an archive (%lld bytes); it is not read\n")
TOVIX_TEXT(imageCut, "the disk image is cut short; it is not read\n")
TOVIX_TEXT(imageNoPicture, "no PIC picture to convert in the disk image\n")

// --- Memory and files ----------------------------------------------------------------
TOVIX_TEXT(noMemory, "cannot get the memory needed (%d*%d bytes)\n")
TOVIX_TEXT(cannotOpen, "%s: cannot be opened or made\n")
TOVIX_TEXT(nameTooLong, "%s: name too long\n")
TOVIX_TEXT(writeError, "write error\n")

// --- The PIC header and comment ------------------------------------------------------
TOVIX_TEXT(notPic, "not a PIC file (it does not begin with \"PIC\")\n")
TOVIX_TEXT(badHeader, "the PIC header is damaged or cut short\n")
TOVIX_TEXT(paletteTooWide, "palette components of more than 8 bits are not supported\n")
TOVIX_TEXT(unknownType, "a machine type this program does not know\n")
TOVIX_TEXT(mmHeaderTrace, "/MM header\n")
TOVIX_TEXT(mmNoMemory, "not enough memory for the /MM/ header\n")

// --- The input and the bit reader ----------------------------------------------------
TOVIX_TEXT(readError, "read error\n")
TOVIX_TEXT(readPastEnd, "the file ends before the picture does\n")

// --- The colour readers --------------------------------------------------------------
TOVIX_TEXT(depth32, "32-bit pictures are not supported\n")
TOVIX_TEXT(badDepth, "a colour depth that PIC pictures do not have (4, 8, 12, 15, 16 or 24 bits)\n")

// --- The picture data ----------------------------------------------------------------
TOVIX_TEXT(decodeNoMemory, "not enough memory to decode the picture\n")
TOVIX_TEXT(partialDecode, "not enough memory: only the top %d lines are converted\n")
TOVIX_TEXT(firstLength, "the first length of the picture data is not 1 (%d)\n")

// --- The writers ---------------------------------------------------------------------
TOVIX_TEXT(tiffOddWidth, "a 16-colour TIFF needs an even width: one column is added\n")
TOVIX_TEXT(tiffHeader, "internal error: the TIFF directory overran its area\n")
TOVIX_TEXT(bmpSeekError, "write error in the BMP output\n")

// --- tovix-encode's texts: its help and version --------------------------------------
TOVIX_ENCODE_TEXT(help,
    "Usage: tovix-encode [OPTION]... INPUT...\n"
    "Write each PNG, BMP or TIFF picture INPUT as a PIC picture beside it: x.png\n"
    "becomes x.pic (X.PNG becomes X.PIC). Colours the machine cannot show become\n"
    "the nearest ones it can, with a note.\n"
    "\n"
    "  -o, --output=FILE      write the picture to FILE (one INPUT only)\n"
    "  -m, --machine=MACHINE  x68k (the default; machine type 0) or generic\n"
    "                         (machine type 15)\n"
    "  -d, --depth=BITS       4, 8, 12, 15, 16 or 24 bits a pixel; x68k holds 4, 8,\n"
    "                         15 and 16. The default: the depth the input states\n"
    "                         (its palette's bits, a PNG's sBIT), else 4 for at most\n"
    "                         16 colours (15 beside transparency), 8 for at most 256\n"
    "                         or with transparency, else 15 on x68k and 24 on generic\n"
    "  -n, --colours=N        at most N colours (1 to 256) in a 4- or 8-bit palette\n"
    "      --dither           spread the error where colours are chosen\n"
    "                         (Floyd-Steinberg)\n"
    "      --background=#RRGGBB  what partly transparent pixels are laid over\n"
    "                         (default: black)\n"
    "  -e, --exact            refuse a picture the depth cannot hold as it is\n"
    "  -q, --quantise         the default: take the nearest colours the depth holds\n"
    "  -f, --force            replace an output that exists (keeping it as NAME.bak)\n"
    "  -a, --aspect=M:N       the pixel aspect, width:height (default: the input's)\n"
    "  -p, --position=X,Y     the position on the screen (default: the input's)\n"
    "  -c, --comment=TEXT     the comment (default: the input's)\n"
    "      --author=TEXT      the author (default: the input's)\n"
    "  -h, --help             show this help and end\n"
    "  -V, --version          show the version and end\n"
    "\n"
    "Transparent pixels become palette index 0 (colour 0 at 15 and 16 bits). Texts\n"
    "are UTF-8 and are written in Shift-JIS. The exit status is 0 when every picture\n"
    "was written, 1 when one was not, 2 for a wrong command line.\n")
TOVIX_ENCODE_TEXT(version, "tovix-encode (Tovix) " TOVIX_PROGRAM_VERSION "\nLicence: MIT (see LICENSE). There is NO WARRANTY.\n")

// --- tovix-encode's command line -----------------------------------------------------
TOVIX_ENCODE_TEXT(tryHelp, "Try 'tovix-encode --help' for more information.\n")
TOVIX_ENCODE_TEXT(noInput, "no input picture given\n")
TOVIX_ENCODE_TEXT(unknownOption, "unknown option '%s'\n")
TOVIX_ENCODE_TEXT(missingArgument, "the option '%s' needs a value\n")
TOVIX_ENCODE_TEXT(badMachine, "unknown machine '%s' (x68k or generic)\n")
TOVIX_ENCODE_TEXT(badDepth, "the depth '%s' is not 4, 8, 12, 15, 16 or 24\n")
TOVIX_ENCODE_TEXT(badAspect, "the aspect '%s' is not M:N with M and N from 1 to 255\n")
TOVIX_ENCODE_TEXT(badPosition, "the position '%s' is not X,Y with X and Y from 0 to 32767\n")
TOVIX_ENCODE_TEXT(outputForOne, "--output takes one input picture, not %d\n")
TOVIX_ENCODE_TEXT(badColours, "the number of colours '%s' is not from 1 to 256\n")
TOVIX_ENCODE_TEXT(badBackground, "the background '%s' is not #RRGGBB\n")
TOVIX_ENCODE_TEXT(coloursBeyondDepth,
    "--colours %d does not fit %d bits a pixel (a palette holds 16 colours at 4 bits, 256 at 8)\n")

// --- tovix-encode reading an input ---------------------------------------------------
TOVIX_ENCODE_TEXT(cannotRead, "%s: cannot read it\n")
TOVIX_ENCODE_TEXT(unknownFormat, "%s: not a PNG, BMP or TIFF picture\n")
TOVIX_ENCODE_TEXT(truncated, "%s: the %s file ends before its pixels do\n")
TOVIX_ENCODE_TEXT(damaged, "%s: a damaged %s file (%s)\n")
TOVIX_ENCODE_TEXT(unsupported, "%s: a %s file of a kind not read here: %s\n")
TOVIX_ENCODE_TEXT(tooLarge, "%s: larger than 16383 pixels a side, which a PIC picture cannot be\n")
TOVIX_ENCODE_TEXT(noMemory, "%s: not enough memory\n")
TOVIX_ENCODE_TEXT(commentNotSjis, "%s: the comment holds '%s' (U+%04lX), which Shift-JIS cannot hold\n")
TOVIX_ENCODE_TEXT(authorNotSjis, "%s: the author holds '%s' (U+%04lX), which Shift-JIS cannot hold\n")
TOVIX_ENCODE_TEXT(commentNotUtf8, "%s: the comment is not UTF-8\n")
TOVIX_ENCODE_TEXT(authorNotUtf8, "%s: the author is not UTF-8\n")
TOVIX_ENCODE_TEXT(chunkDropped, "%s: a damaged %s chunk was left out\n")

// --- tovix-encode fitting the colours ------------------------------------------------
TOVIX_ENCODE_TEXT(depthNotOnMachine, "%s: the %s machine has no %d-bit pictures (it has %s bits)\n")
TOVIX_ENCODE_TEXT(tooManyColours,
    "%s: %ld colours, more than a %d-bit palette holds (%ld; without --exact a palette is chosen)\n")
TOVIX_ENCODE_TEXT(finerThanDepth,
    "%s: the colour #%02X%02X%02X at %d,%d is finer than %d bits hold on %s (without --exact it becomes the "
    "nearest)\n")
TOVIX_ENCODE_TEXT(finerThan8Bits, "%s: colours of more than 8 bits a component (without --exact they are rounded)\n")
TOVIX_ENCODE_TEXT(partlyTransparent,
    "%s: the pixel at %d,%d is partly transparent, which a PIC picture cannot hold (without --exact it is laid "
    "over the background)\n")
TOVIX_ENCODE_TEXT(transparentColour,
    "%s: the colour #%02X%02X%02X at %d,%d would be the transparent colour 0 at %d bits (without --exact it takes "
    "the nearest other)\n")

// --- tovix-encode's notes of what the default fitting changed, on standard error -----
TOVIX_ENCODE_TEXT(roundedNote,
    "%s: colours finer than %d bits hold on %s became the nearest it shows (--exact refuses them)\n")
TOVIX_ENCODE_TEXT(quantisedNote, "%s: %ld colours were reduced to a %d-bit palette of %d\n")
TOVIX_ENCODE_TEXT(compositedNote, "%s: partly transparent pixels (%ld) were laid over #%02X%02X%02X\n")
TOVIX_ENCODE_TEXT(movedOffZeroNote,
    "%s: opaque pixels that would be the transparent colour 0 (%ld) took the nearest other colour\n")

// --- tovix-encode's fields of the picture, and its output ----------------------------
TOVIX_ENCODE_TEXT(badSize, "%s: a PIC picture has 1 to 16383 pixels a side\n")
TOVIX_ENCODE_TEXT(aspectNotOnMachine,
    "%s: x68k pictures cannot tell the aspect %d:%d (they tell 13:9, 32:25 and 1:1, and each with twice the "
    "height; --machine generic holds any)\n")
TOVIX_ENCODE_TEXT(aspectTooLarge, "%s: the aspect %d:%d does not fit the header (1 to 255 each)\n")
TOVIX_ENCODE_TEXT(positionTooLarge, "%s: the position %d,%d does not fit a %s picture (0 to %d each)\n")
TOVIX_ENCODE_TEXT(authorTooLong, "%s: the author takes %zu bytes in Shift-JIS, more than the 18 a PIC keeps\n")
TOVIX_ENCODE_TEXT(authorBadCharacter, "%s: the author cannot hold '/'\n")
TOVIX_ENCODE_TEXT(commentTooLong, "%s: the comment takes more than the 4094 bytes a PIC keeps\n")
TOVIX_ENCODE_TEXT(commentBadCharacter, "%s: the comment cannot hold the byte 0x1A or a zero byte\n")
TOVIX_ENCODE_TEXT(outputIsInput, "%s: the output %s is the input itself\n")
TOVIX_ENCODE_TEXT(outputExists, "%s: %s exists already (--force replaces it, keeping the old one as %s)\n")
TOVIX_ENCODE_TEXT(cannotWrite, "cannot write %s\n")
TOVIX_ENCODE_TEXT(writeFailed, "writing the output failed\n")

#undef TOVIX_ENGLISH_HELP
