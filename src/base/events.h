// What the codec, the line work and the writers have to tell their caller while
// they work. They never print and never end the process: each thing worth saying is
// an event, handed with its numbers or its text to the sink the caller gave, at the
// moment it happens. The program's sink prints the message of each event
// (messages.h) and the library's keeps the errors; an event that also stops the
// work is followed by a failed result, which the caller acts on.
#pragma once

#include <cstdint>

enum class Event : uint8_t {
    // Memory, files and streams.
    noMemory,        // n[0] items of n[1] bytes could not be had
    cannotOpen,      // text: the file that could not be opened, made or put in place
    nameTooLong,     // text: an output name longer than the system takes
    writeError,      // a write, flush or close of an output failed
    readError,       // the input's stream reported an error (reading goes on)
    readPastEnd,     // a read past the end of the input (zeros are supplied)
    // The PIC header and comment.
    notPic,          // the file does not begin with "PIC"
    badHeader,       // the header is damaged (or the file ends inside it)
    paletteTooWide,  // a palette component wider than 8 bits
    unknownType,     // a machine type the decoder does not know
    mmNoMemory,      // no memory to read the /MM/ header
    // Decoding.
    depth32,          // a 32-bit picture
    badDepth,         // a depth without a colour reader
    decodeNoMemory,   // no memory for the decoding: nothing is decoded
    partialDecode,    // n[0]: only so many lines fit in memory
    firstLength,      // n[0]: the first length, which is not 1, as a signed 16-bit number
    // Writers.
    tiffOddWidth,     // a 16-colour TIFF of odd width is made one pixel wider
    tiffHeader,       // the TIFF directory overran its area (cannot happen)
    bmpSeekError,     // the BMP headers could not be written out
    // The trace of -z (line numbers) and -z2 (everything else).
    lineCount,        // n[0]: the line just handed on (-z)
    lineCountTrace,   // n[0]: the same at -z2
    mmHeaderTrace,    // the comment has a /MM/ header
    mmTokenTrace,     // text: one key of it
    mmKeysTrace,      // n[0..5]: xs, xf, my, mk, mhy, ms
    cacheHitTrace,    // n[0]: a colour taken from the cache
    p4Trace,          // n[0]: a colour read at 4 bits
    p8Trace,          // n[0]: at 8 bits
    p12Trace,         // n[0]: at 12 bits
    p15Trace,         // n[0]: at 15 bits
    p16Trace,         // n[0]: at 16 bits
    p24Trace,         // n[0]: at 24 bits
    pmacTrace,        // n[0]: a machine-3 colour
    p8vaTrace,        // n[0]: a machine-1 mode-2 code
    lengthTrace,      // n[0]: a length, as a signed 32-bit number
    changePointTrace,   // n[0] colour, n[1] length (signed 32 bits)
    chainedPixelTrace,  // n[0] colour, n[1] source x, n[2] y
    chainEndTrace,      // n[0]: the steps of the chain
    chainStepTrace,     // n[0] x, n[1] y of a chain step
};

struct EventArgs {
    long n[6] = {};
    const char* text = nullptr;
};

struct EventSink {
    void* context = nullptr;
    void (*take)(void* context, Event event, const EventArgs& args) = nullptr;
};

inline void report(const EventSink& sink, Event event, const EventArgs& args) {
    if (sink.take != nullptr) sink.take(sink.context, event, args);
}

inline void report(const EventSink& sink, Event event, long a = 0, long b = 0, long c = 0) {
    EventArgs args;
    args.n[0] = a;
    args.n[1] = b;
    args.n[2] = c;
    report(sink, event, args);
}

inline void reportText(const EventSink& sink, Event event, const char* text) {
    EventArgs args;
    args.text = text;
    report(sink, event, args);
}
