// Every format written into a sink in place of files: the sink gets the bytes the
// files get, under their names, info file included, and nothing reaches the disk;
// a write that the sink refuses at any byte is told once (writeError), fails the
// line or the close that met it, and nothing is committed.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/memory_output.h"
#include "support/event_log.h"
#include "support/temp_dir.h"
#include "writers/bmp_writer.h"
#include "writers/djp_writer.h"
#include "writers/pmt_writer.h"
#include "writers/png_writer.h"
#include "writers/raw_writer.h"
#include "writers/tiff_writer.h"
#include "writers/writer_test_support.h"

namespace {

using namespace writertest;

struct SinkCase {
    const char* name;  // the output's name, whose extension the info file replaces
    const FormatWriter* format;
    bool motorola, ipr, pmy;
    Event headerFailure;  // how a write refused in the header is told
};

const SinkCase kCases[] = {
    {"OUT.TIF", &tiffFormat, false, false, false, Event::writeError},
    {"OUT.TIF", &tiffFormat, true, false, false, Event::writeError},
    {"OUT.BMP", &bmpFormat, false, false, false, Event::bmpSeekError},  // the open's own message
    {"OUT.Q0", &rawFormat, false, false, false, Event::writeError},
    {"OUT.Q0", &rawFormat, false, true, false, Event::writeError},
    {"OUT.PMT", &pmtFormat, false, false, false, Event::writeError},
    {"OUT.PMY", &pmtFormat, false, false, true, Event::writeError},
    {"OUT.DJP", &djpFormat, false, false, false, Event::writeError},
    {"OUT.PNG", &pngFormat, false, false, false, Event::writeError},
};

constexpr int kWidth = 300, kHeight = 240;  // BMP rows in two blocks

// A 256-colour picture with a comment, an author and a position, so that every
// part of every header has something to say.
struct SinkPicture {
    std::vector<uint8_t> palette = testPalette(256);
    WriterSetup args;

    SinkPicture(const SinkCase& c, const std::string& name) : name_(name) {
        args.target.name = name_.c_str();
        args.target.tiffMotorola = c.motorola;
        args.target.infoIpr = c.ipr;
        args.target.pmy = c.pmy;
        args.rows.depth = 8;
        args.rows.width = kWidth;
        args.rows.height = kHeight;
        args.rows.palette = palette.data();
        args.facts.posX = 3;
        args.facts.posY = 4;
        args.facts.comment = "a comment";
        args.facts.author = "an author";
    }
    SinkPicture(const SinkPicture&) = delete;  // the target holds the name of this one

private:
    std::string name_;
};

// Opens, writes every line and closes as the driver does (a failed line gives the
// output up): done when the output is in place.
bool writePicture(const SinkCase& c, const WriterSetup& args) {
    void* context = openWith(*c.format, args);
    if (context == nullptr) return false;
    for (int y = 0; y < kHeight; ++y) {
        if (!c.format->writeLine(context, testLine(kWidth, y).data())) {
            c.format->discard(context);
            return false;
        }
    }
    return c.format->close(context) == OutputResult::done;
}

// The files of a directory by their names, as a sink keeps its committed outputs.
std::map<std::string, std::string> filesOf(const TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : dir.list()) files[name] = dir.read(name);
    return files;
}

TEST(WriterSink, TakesTheBytesOfTheFilesAndTouchesNoDisk) {
    for (const SinkCase& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + (c.motorola ? " MM" : "") + (c.ipr ? " IPR" : "") + (c.pmy ? " PMY" : ""));
        TempDir dir;
        SinkPicture toFile(c, dir.file(c.name));
        ASSERT_TRUE(writePicture(c, toFile.args));

        TempDir empty;
        MemoryOutput memory;
        OutputSink sink = memoryOutputSink(memory);
        SinkPicture toSink(c, c.name);
        toSink.args.target.sink = &sink;
        ASSERT_TRUE(writePicture(c, toSink.args));
        EXPECT_EQ(memory.committed, filesOf(dir));
        EXPECT_EQ(memory.committed.size(), c.format == &rawFormat ? 2u : 1u);
        EXPECT_TRUE(empty.list().empty());
        EXPECT_TRUE(empty.hiddenNames().empty());
    }
}

// The sink refuses the write that carries the first byte, one in the middle and
// the last one; whether the header, a line or the close meets it, the failure is
// told once and nothing is committed.
TEST(WriterSink, AWriteRefusedAtAnyByteIsToldAndCommitsNothing) {
    for (const SinkCase& c : kCases) {
        MemoryOutput whole;
        OutputSink wholeSink = memoryOutputSink(whole);
        SinkPicture measured(c, c.name);
        measured.args.target.sink = &wholeSink;
        ASSERT_TRUE(writePicture(c, measured.args)) << c.name;
        const uint64_t bytes = whole.taken;
        for (uint64_t failing : {uint64_t{1}, bytes / 2, bytes}) {
            SCOPED_TRACE(std::string(c.name) + (c.motorola ? " MM" : "") + (c.ipr ? " IPR" : "") +
                         (c.pmy ? " PMY" : "") + ": byte " + std::to_string(failing) + " of " + std::to_string(bytes));
            MemoryOutput memory;
            memory.room = failing - 1;
            OutputSink sink = memoryOutputSink(memory);
            EventLog log;
            SinkPicture setup(c, c.name);
            setup.args.target.sink = &sink;
            setup.args.events = log.sink();
            EXPECT_FALSE(writePicture(c, setup.args));
            EXPECT_TRUE(memory.full);
            EXPECT_EQ(log.kinds(), std::vector<Event>{failing == 1 ? c.headerFailure : Event::writeError});
            EXPECT_TRUE(memory.committed.empty());
        }
        // With room for every byte the same picture is committed whole.
        MemoryOutput exact;
        exact.room = bytes;
        OutputSink exactSink = memoryOutputSink(exact);
        SinkPicture fitting(c, c.name);
        fitting.args.target.sink = &exactSink;
        EXPECT_TRUE(writePicture(c, fitting.args)) << c.name;
        EXPECT_EQ(exact.committed, whole.committed) << c.name;
    }
}

// A header that cannot be written fails the open itself, told once: no row is
// asked for an output that is lost already. (Q0 has no header.)
TEST(WriterSink, AHeaderThatCannotBeWrittenFailsTheOpen) {
    for (const SinkCase& c : kCases) {
        if (c.format == &rawFormat) continue;
        SCOPED_TRACE(std::string(c.name) + (c.motorola ? " MM" : "") + (c.pmy ? " PMY" : ""));
        MemoryOutput memory;
        memory.room = 0;
        OutputSink sink = memoryOutputSink(memory);
        EventLog log;
        SinkPicture setup(c, c.name);
        setup.args.target.sink = &sink;
        setup.args.events = log.sink();
        void* context = openWith(*c.format, setup.args);
        EXPECT_EQ(context, nullptr);
        if (context != nullptr) c.format->discard(context);
        EXPECT_EQ(log.kinds(), std::vector<Event>{c.headerFailure});
        EXPECT_TRUE(memory.committed.empty());
    }
}

}  // namespace
