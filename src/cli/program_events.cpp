// Every event as its message on standard output.
#include "cli/program_events.h"

#include "base/messages.h"
#include "voice/voice.h"
#include "platform/console.h"

namespace {

// Reads past the end of a file so far in the run; all that were told, and the
// times the count began afresh.
int readsPastEnd = 0;
// Neither total is ever set back, so a caller can compare the values from before and after a
// picture to learn what happened during it.
long readsPastEndToldInAll = 0;
long resetsInAll = 0;

int asInt(long value) { return static_cast<int>(value); }
// Going through uint32_t drops the sign extension of a negative long: where long has 64 bits, -1
// is shown as FFFFFFFF and not as sixteen F digits.
unsigned long asColour(long value) { return static_cast<unsigned long>(static_cast<uint32_t>(value)); }

// The first parameter is the sink's context, unused here because the counters belong to the file.
// How many entries of args.n are read depends on the event, so whoever raises one must fill in as
// many as its case uses.
void sayEvent(void*, Event event, const EventArgs& args) {
    const long* n = args.n;
    switch (event) {
        case Event::noMemory: tell(msg::noMemory, asInt(n[0]), asInt(n[1])); break;
        case Event::cannotOpen: tell(msg::cannotOpen, args.text); break;
        // The C and POSIX locales have only the message of a file that cannot be made.
        case Event::nameTooLong: tell(voice().localised ? msg::nameTooLong : msg::cannotOpen, args.text); break;
        case Event::writeError: tell(msg::writeError); break;
        case Event::readError: tell(msg::readError); break;
        // Counting happens only here, so a file opened with another sink would not use up the
        // run's allowance.
        case Event::readPastEnd:
            ++readsPastEnd;
            ++readsPastEndToldInAll;
            tell(msg::readPastEnd);
            break;
        case Event::notPic: tell(msg::notPic); break;
        case Event::badHeader: tell(msg::badHeader); break;
        case Event::paletteTooWide: tell(msg::paletteTooWide); break;
        case Event::unknownType: tell(msg::unknownType); break;
        case Event::mmNoMemory: tell(msg::mmNoMemory); break;
        case Event::depth32: tell(msg::depth32); break;
        case Event::badDepth: tell(msg::badDepth); break;
        case Event::decodeNoMemory: tell(msg::decodeNoMemory); break;
        case Event::partialDecode: tell(msg::partialDecode, asInt(n[0])); break;
        case Event::firstLength: tell(msg::firstLength, asInt(n[0])); break;
        case Event::tiffOddWidth: tell(msg::tiffOddWidth); break;
        case Event::tiffHeader: tell(msg::tiffHeader); break;
        case Event::bmpSeekError: tell(msg::bmpSeekError); break;
        case Event::lineCount: tell(msg::lineCount, asInt(n[0])); break;
        case Event::lineCountTrace: tell(msg::lineCountTrace, asInt(n[0])); break;
        case Event::mmHeaderTrace: tell(msg::mmHeaderTrace); break;
        // The temporary string from pictureText lives until the end of the whole tell call, so its
        // c_str() stays valid while the message is printed.
        case Event::mmTokenTrace: tell(msg::mmTokenTrace, pictureText(args.text).c_str()); break;
        case Event::mmKeysTrace:
            tell(msg::mmKeysTrace, asInt(n[0]), asInt(n[1]), asInt(n[2]), asInt(n[3]), asInt(n[4]), asInt(n[5]));
            break;
        case Event::cacheHitTrace: tell(msg::cacheHitTrace, asColour(n[0])); break;
        case Event::p4Trace: tell(msg::p4Trace, asColour(n[0])); break;
        case Event::p8Trace: tell(msg::p8Trace, asColour(n[0])); break;
        case Event::p12Trace: tell(msg::p12Trace, asColour(n[0])); break;
        case Event::p15Trace: tell(msg::p15Trace, asColour(n[0])); break;
        case Event::p16Trace: tell(msg::p16Trace, asColour(n[0])); break;
        case Event::p24Trace: tell(msg::p24Trace, asColour(n[0])); break;
        case Event::pmacTrace: tell(msg::pmacTrace, asColour(n[0])); break;
        case Event::p8vaTrace: tell(msg::p8vaTrace, asColour(n[0])); break;
        case Event::lengthTrace: tell(msg::lengthTrace, n[0]); break;
        case Event::changePointTrace: tell(msg::changePointTrace, asColour(n[0]), n[1]); break;
        case Event::chainedPixelTrace: tell(msg::chainedPixelTrace, asColour(n[0]), asInt(n[1]), asInt(n[2])); break;
        case Event::chainEndTrace: tell(msg::chainEndTrace, asInt(n[0])); break;
        case Event::chainStepTrace: tell(msg::chainStepTrace, asInt(n[0]), asInt(n[1])); break;
    }
}

}  // namespace

EventSink programEvents() { return EventSink{nullptr, sayEvent}; }

// The allowance depends on the count at the moment of the call: 0 gives 1, and 1 or more gives 0.
// It has to be asked again for each file, since an earlier answer goes stale once a read past the
// end is told.
int readsPastEndAllowed() { return readsPastEnd == 0 ? 1 : 0; }

// The reset is itself counted, because afterwards a current count of 0 could not be told apart
// from a run that had no such read.
void resetReadsPastEnd() {
    readsPastEnd = 0;
    ++resetsInAll;
}

int readsPastEndSoFar() { return readsPastEnd; }

// Sets the current count alone: the total of reads told and the number of resets stay as they
// were. After a call with 1, the next file is allowed none.
void setReadsPastEnd(int count) { readsPastEnd = count; }

long readsPastEndTold() { return readsPastEndToldInAll; }

long readsPastEndResets() { return resetsInAll; }
