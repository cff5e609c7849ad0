// Every event as its message on standard output.
#include "cli/program_events.h"

#include "base/messages.h"
#include "platform/console.h"

namespace {

// Reads past the end of a file so far in the run.
int readsPastEnd = 0;

int asInt(long value) { return static_cast<int>(value); }
unsigned long asColour(long value) { return static_cast<unsigned long>(static_cast<uint32_t>(value)); }

void sayEvent(void*, Event event, const EventArgs& args) {
    const long* n = args.n;
    switch (event) {
        case Event::noMemory: say(msg::noMemory, asInt(n[0]), asInt(n[1])); break;
        case Event::cannotOpen: say(msg::cannotOpen, args.text); break;
        case Event::writeError: say("%s", msg::writeError.sjis); break;
        case Event::readError: say("%s", msg::readError.sjis); break;
        case Event::readPastEnd:
            ++readsPastEnd;
            say("%s", msg::readPastEnd.sjis);
            break;
        case Event::notPic: say("%s", msg::notPic.sjis); break;
        case Event::badHeader: say("%s", msg::badHeader.sjis); break;
        case Event::paletteTooWide: say("%s", msg::paletteTooWide.sjis); break;
        case Event::unknownType: say("%s", msg::unknownType.sjis); break;
        case Event::mmNoMemory: say("%s", msg::mmNoMemory.sjis); break;
        case Event::depth32: say("%s", msg::depth32.sjis); break;
        case Event::badDepth: say("%s", msg::badDepth.sjis); break;
        case Event::decodeNoMemory: say("%s", msg::decodeNoMemory.sjis); break;
        case Event::partialDecode: say(msg::partialDecode, asInt(n[0])); break;
        case Event::firstLength: say(msg::firstLength, asInt(n[0])); break;
        case Event::tiffOddWidth: say("%s", msg::tiffOddWidth.sjis); break;
        case Event::tiffHeader: say("%s", msg::tiffHeader.sjis); break;
        case Event::bmpSeekError: say("%s", msg::bmpSeekError.sjis); break;
        case Event::lineCount: say(msg::lineCount, asInt(n[0])); break;
        case Event::lineCountTrace: say(msg::lineCountTrace, asInt(n[0])); break;
        case Event::mmHeaderTrace: say("%s", msg::mmHeaderTrace.sjis); break;
        case Event::mmTokenTrace: say(msg::mmTokenTrace, args.text); break;
        case Event::mmKeysTrace:
            say(msg::mmKeysTrace, asInt(n[0]), asInt(n[1]), asInt(n[2]), asInt(n[3]), asInt(n[4]), asInt(n[5]));
            break;
        case Event::cacheHitTrace: say(msg::cacheHitTrace, asColour(n[0])); break;
        case Event::p4Trace: say(msg::p4Trace, asColour(n[0])); break;
        case Event::p8Trace: say(msg::p8Trace, asColour(n[0])); break;
        case Event::p12Trace: say(msg::p12Trace, asColour(n[0])); break;
        case Event::p15Trace: say(msg::p15Trace, asColour(n[0])); break;
        case Event::p16Trace: say(msg::p16Trace, asColour(n[0])); break;
        case Event::p24Trace: say(msg::p24Trace, asColour(n[0])); break;
        case Event::pmacTrace: say(msg::pmacTrace, asColour(n[0])); break;
        case Event::p8vaTrace: say(msg::p8vaTrace, asColour(n[0])); break;
        case Event::lengthTrace: say(msg::lengthTrace, n[0]); break;
        case Event::changePointTrace: say(msg::changePointTrace, asColour(n[0]), n[1]); break;
        case Event::chainedPixelTrace: say(msg::chainedPixelTrace, asColour(n[0]), asInt(n[1]), asInt(n[2])); break;
        case Event::chainEndTrace: say(msg::chainEndTrace, asInt(n[0])); break;
        case Event::chainStepTrace: say(msg::chainStepTrace, asInt(n[0]), asInt(n[1])); break;
    }
}

}  // namespace

EventSink programEvents() { return EventSink{nullptr, sayEvent}; }

int readsPastEndAllowed() { return readsPastEnd == 0 ? 1 : 0; }

void resetReadsPastEnd() { readsPastEnd = 0; }
