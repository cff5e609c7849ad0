// The texts that read the same in every language, in ASCII (which Shift-JIS and
// UTF-8 spell alike): the traces and the lines of names and figures. Each entry
// names a text, says where it goes and whether it follows the picture's name, as
// the entries of messages_japanese.h do, and has its gloss above it.
//
// Not a header of its own: messages.h and messages.cpp include it with TOVIX_TEXT
// defined as each of them needs.

// --- The command line and the batch loop ---------------------------------------------
// The progress line of a batch on a terminal: k/N and the picture's name, written in place.
TOVIX_TEXT(progress, H, false, "%d/%d %s")

// --- The conversion driver and the header report -------------------------------------
// One conversion: [PIC->FMT] the picture -> the output.
TOVIX_TEXT(conversion, R, false, "[PIC->%-3s] %s -> %s\n")
// The picture's name, at the head of its header report (-i).
TOVIX_TEXT(nameLine, R, false, "%s\n")

// --- The PIC header and comment ------------------------------------------------------
// Trace: one key of the /MM/ header.
TOVIX_TEXT(mmTokenTrace, R, false, "/%s\n")
// Trace: the values the /MM/ header's keys gave.
TOVIX_TEXT(mmKeysTrace, R, false, "  xs=%d xf=%d my=%d mk=%d mhy=%d ms=%d\n")

// --- The colour readers --------------------------------------------------------------
// Trace: a colour taken from the colour cache.
TOVIX_TEXT(cacheHitTrace, R, false, "p[%06lx]\n")
// Trace: a colour read at 4 bits.
TOVIX_TEXT(p4Trace, R, false, "p4[%06lx]\n")
// Trace: a colour read at 8 bits.
TOVIX_TEXT(p8Trace, R, false, "p8[%06lx]\n")
// Trace: a colour read at 12 bits.
TOVIX_TEXT(p12Trace, R, false, "P12[%06lx]\n")
// Trace: a colour read at 15 bits.
TOVIX_TEXT(p15Trace, R, false, "P15[%06lx]\n")
// Trace: a colour read at 16 bits.
TOVIX_TEXT(p16Trace, R, false, "P16[%06lx]\n")
// Trace: a colour read at 24 bits.
TOVIX_TEXT(p24Trace, R, false, "P24[%06lx]\n")
// Trace: a colour read at the Macintosh's 16 bits.
TOVIX_TEXT(pmacTrace, R, false, "Pmac[%06lx]\n")
// Trace: a colour read at the PC-88VA's 8 bits.
TOVIX_TEXT(p8vaTrace, R, false, "P8va[%06lx]\n")

// --- The picture data ----------------------------------------------------------------
// Trace: a length to the next change point.
TOVIX_TEXT(lengthTrace, R, false, "len=%ld\n")
// Trace: a change point's colour and the length after it.
TOVIX_TEXT(changePointTrace, R, false, "col=%06lx\nlen=%ld\n")
// Trace: a pixel a chain reached, and where.
TOVIX_TEXT(chainedPixelTrace, R, false, "q[%06lx] (%d,%d)\n")
// The count of lines decoded, written in place.
TOVIX_TEXT(lineCount, R, false, "[%d]\r")
// Trace: the count of lines decoded, a line each.
TOVIX_TEXT(lineCountTrace, R, false, "[%d]\n")
// Trace: the line a chain ends on.
TOVIX_TEXT(chainEndTrace, R, false, "\nchainLine %d\n")
// Trace: one step of a chain.
TOVIX_TEXT(chainStepTrace, R, false, "-(%d,%d)")
