// The emulated PC-9801: ports, graphics BIOS, the memory map, the list of lists,
// console keys from a script, a pipe and a terminal, and the record.
#include "platform/pc98_machine.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "platform/console.h"
#include "support/pc98_support.h"

namespace {

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override { resetPc98Machine(); }
    void TearDown() override { resetPc98Machine(); }
};

using Pc98MachinePorts = MachineTest;
using Pc98MachineMemory = MachineTest;
using Pc98MachineKeys = MachineTest;

TEST_F(Pc98MachinePorts, PaletteBankAndModePortsSetTheirState) {
    const Events writes = {
        portWriteEvent(kPortPaletteEntry, 5), portWriteEvent(kPortPaletteGreen, 3),
        portWriteEvent(kPortPaletteRed, 9),   portWriteEvent(kPortPaletteBlue, 0x1F),  // four bits reach the DAC
        portWriteEvent(kPortPaletteEntry, 0x12),                                        // entry 2
        portWriteEvent(kPortPaletteRed, 7),   portWriteEvent(kPortDrawBank, 3),         // bank 1
        portWriteEvent(kPortModeFlipFlop, 1), portWriteEvent(kPortModeFlipFlop, 0x41),  // another flip-flop
        portWriteEvent(0x7C, 0x80),                                                     // a port not modelled
    };
    for (const MachineEvent& w : writes) outPort(w.code, static_cast<uint8_t>(w.value));

    const Pc98Machine& m = pc98Machine();
    EXPECT_EQ(m.palette[5], (AnalogLevels{3, 9, 15}));
    EXPECT_EQ(m.palette[2], (AnalogLevels{0, 7, 0}));
    EXPECT_EQ(m.palette[0], AnalogLevels{});
    EXPECT_EQ(m.paletteEntry, 2);
    EXPECT_EQ(m.drawBank, 1);
    EXPECT_TRUE(m.analogMode);
    EXPECT_EQ(m.record, writes);

    outPort(kPortModeFlipFlop, 0);
    outPort(kPortDrawBank, 0);
    EXPECT_FALSE(m.analogMode);
    EXPECT_EQ(m.drawBank, 0);
}

TEST_F(Pc98MachinePorts, GraphicsBiosShowsBanksAndSwitchesDisplays) {
    struct Case {
        uint8_t ah, ch;
        int shownBank;
        bool graphicsOn, textOn;
    };
    const Case steps[] = {
        {kBiosDisplayArea, 0xD0, 1, false, true},
        {kBiosGraphicsOn, 0, 1, true, true},
        {kBiosTextOff, 0, 1, true, false},
        {kBiosDisplayArea, 0x50, 1, true, false},  // a 200-line area: not modelled, bank kept
        {kBiosDisplayArea, 0xC0, 0, true, false},
        {kBiosTextOn, 0, 0, true, true},
        {0x41, 0, 0, true, true},  // a function the display does not use
    };
    Events expected;
    for (const Case& s : steps) {
        graphicsBios(s.ah, s.ch);
        expected.push_back(biosCallEvent(s.ah, s.ch));
        const Pc98Machine& m = pc98Machine();
        SCOPED_TRACE(testing::Message() << std::hex << int(s.ah) << " " << int(s.ch));
        EXPECT_EQ(m.shownBank, s.shownBank);
        EXPECT_EQ(m.graphicsOn, s.graphicsOn);
        EXPECT_EQ(m.textOn, s.textOn);
    }
    EXPECT_EQ(pc98Machine().record, expected);
}

TEST_F(Pc98MachineMemory, AddressesReachConventionalMemoryOrThePlanesOfTheDrawnBank) {
    enum Where { conventional, graphics, nowhere };
    struct Case {
        uint8_t bank;  // written to port 0xA6 first
        uint16_t segment, offset;
        Where where;
        int plane;
        uint32_t index;  // into the plane, or the linear address
    };
    const Case cases[] = {
        {0, 0xA800, 0, graphics, 0, 0},
        {1, 0xB000, 79, graphics, 1, 79},
        {0, 0xB800, 31999, graphics, 2, 31999},  // last byte of a plane
        {1, 0xE000, 100, graphics, 3, 100},
        {0, 0xA000, 0x8000, graphics, 0, 0},     // the same byte through another segment
        {0, 0xA800, 0x8000, graphics, 1, 0},     // an offset runs on into the next window
        {0, 0xA800, 32000, nowhere, 0, 0},       // just past a plane
        {0, 0xA800, 0xFFFF, nowhere, 0, 0},      // past plane 1's 32,000 bytes
        {1, 0xE000, 0x7D00, nowhere, 0, 0},
        {0, 0xC000, 0, nowhere, 0, 0},
        {0, 0xFFFF, 0xFFFF, nowhere, 0, 0},      // beyond the first megabyte
        {0, 0x1234, 5, conventional, 0, 0x12345},
        {0, 0x9FFF, 15, conventional, 0, 0x9FFFF},
        {0, 0x9FFF, 16, nowhere, 0, 0},          // the end of conventional memory
    };
    auto before = std::make_unique<Pc98Machine>();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.segment << ":" << c.offset << " bank " << int(c.bank));
        resetPc98Machine();
        outPort(kPortDrawBank, c.bank);
        *before = pc98Machine();
        pokeByte(c.segment, c.offset, 0x5A);
        const Pc98Machine& m = pc98Machine();
        switch (c.where) {
            case conventional:
                EXPECT_EQ(m.memory[c.index], 0x5A);
                EXPECT_EQ(peekByte(c.segment, c.offset), 0x5A);
                break;
            case graphics:
                EXPECT_EQ(m.graphics[c.bank][c.plane][c.index], 0x5A);
                EXPECT_EQ(m.graphics[1 - c.bank][c.plane][c.index], 0);
                EXPECT_EQ(peekByte(c.segment, c.offset), 0x5A);
                outPort(kPortDrawBank, 1 - c.bank);
                EXPECT_EQ(peekByte(c.segment, c.offset), 0);  // the other bank behind the same address
                break;
            case nowhere:
                EXPECT_EQ(std::memcmp(before->memory, m.memory, sizeof m.memory), 0);
                EXPECT_EQ(std::memcmp(before->graphics, m.graphics, sizeof m.graphics), 0);
                EXPECT_EQ(peekByte(c.segment, c.offset), 0xFF);
                break;
        }
    }
}

TEST_F(Pc98MachineMemory, WordsAreLittleEndianAndTheListOfListsLeadsToTheFirstBlock) {
    pokeWord(0x0100, 0xFFFF, 0x1234);  // the high byte wraps to offset 0 of the segment
    EXPECT_EQ(peekByte(0x0100, 0xFFFF), 0x34);
    EXPECT_EQ(peekByte(0x0100, 0x0000), 0x12);
    EXPECT_EQ(peekWord(0x0100, 0xFFFF), 0x1234);

    setFirstMemoryBlock(0x0BAD);
    FarAddress lists = dosListOfLists();
    EXPECT_EQ(peekWord(lists.segment, static_cast<uint16_t>(lists.offset - 2)), 0x0BAD);
    EXPECT_TRUE(pc98Machine().record.empty());  // memory access is not part of the record
}

TEST_F(Pc98MachineMemory, ResetBringsBackThePowerOnState) {
    outPort(kPortDrawBank, 1);
    outPort(kPortModeFlipFlop, 1);
    outPort(kPortPaletteGreen, 9);
    graphicsBios(kBiosDisplayArea, 0xD0);
    graphicsBios(kBiosGraphicsOn);
    graphicsBios(kBiosTextOff);
    pokeByte(0xE000, 7, 1);
    pokeByte(0x2000, 7, 1);
    scriptKeys("abc");
    resetPc98Machine();

    const Pc98Machine& m = pc98Machine();
    EXPECT_EQ(m.drawBank, 0);
    EXPECT_EQ(m.shownBank, 0);
    EXPECT_FALSE(m.graphicsOn);
    EXPECT_TRUE(m.textOn);
    EXPECT_FALSE(m.analogMode);
    EXPECT_EQ(m.palette[0], AnalogLevels{});
    EXPECT_EQ(m.graphics[1][3][7], 0);
    EXPECT_EQ(m.memory[0x20007], 0);
    EXPECT_TRUE(m.record.empty());
    EXPECT_EQ(dosReadKey(), kEndOfInput);  // the script is empty
}

TEST_F(Pc98MachineKeys, ScriptedKeysComeInOrderThenTheEnd) {
    scriptKeys("a\x1b");
    scriptKeys("\xFF");
    const int expected[] = {'a', 27, 0xFF, kEndOfInput, kEndOfInput};
    Events events;
    for (int key : expected) {
        EXPECT_EQ(dosReadKey(), key);
        events.push_back(keyReadEvent(key));
    }
    EXPECT_EQ(pc98Machine().record, events);
}

// Puts a descriptor in place of standard input for the life of the object.
class StandardInputFrom {
public:
    explicit StandardInputFrom(int fd) : saved_(::dup(0)) { ::dup2(fd, 0); }
    ~StandardInputFrom() {
        ::dup2(saved_, 0);
        ::close(saved_);
    }

private:
    int saved_;
};

TEST_F(Pc98MachineKeys, StandardInputThatIsNoTerminalIsReadByteByByte) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ASSERT_EQ(::write(pipeEnds[1], " \r\n", 3), 3);
    ::close(pipeEnds[1]);
    {
        StandardInputFrom input(pipeEnds[0]);
        readKeysFromStandardInput();
        EXPECT_EQ(dosReadKey(), ' ');
        EXPECT_EQ(dosReadKey(), '\r');
        EXPECT_EQ(dosReadKey(), '\n');
        EXPECT_EQ(dosReadKey(), kEndOfInput);
    }
    ::close(pipeEnds[0]);
}

// Waits until the terminal's line discipline leaves (or re-enters) canonical mode.
bool waitForCanonical(int fd, bool canonical) {
    for (int i = 0; i < 2000; ++i) {
        termios mode{};
        if (::tcgetattr(fd, &mode) == 0 && ((mode.c_lflag & ICANON) != 0) == canonical) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// What the terminal echoed back, without waiting for more.
std::string drainEcho(int master) {
    std::string echoed;
    char buffer[64];
    pollfd p{master, POLLIN, 0};
    while (::poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
        ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        echoed.append(buffer, static_cast<std::size_t>(n));
    }
    return echoed;
}

TEST_F(Pc98MachineKeys, TerminalIsRawOnlyForTheReadAndPutBackByTheExitCleanup) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminal";
    int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios original{};
    ASSERT_EQ(::tcgetattr(slave, &original), 0);
    ASSERT_NE(original.c_lflag & ECHO, 0u);
    ASSERT_NE(original.c_lflag & ICANON, 0u);
    {
        StandardInputFrom input(slave);
        readKeysFromStandardInput();

        // A read in raw mode: no echo, and CR stays CR.
        int key = 0;
        std::thread reader([&] { key = dosReadKey(); });
        ASSERT_TRUE(waitForCanonical(slave, false));
        termios during{};
        ::tcgetattr(slave, &during);
        EXPECT_EQ(during.c_lflag & ECHO, 0u);
        EXPECT_NE(during.c_lflag & ISIG, 0u);  // Ctrl-C still interrupts
        ASSERT_EQ(::write(master, "\r", 1), 1);
        reader.join();
        EXPECT_EQ(key, '\r');
        EXPECT_EQ(drainEcho(master), "");
        termios after{};
        ::tcgetattr(slave, &after);
        EXPECT_EQ(after.c_lflag, original.c_lflag);
        EXPECT_EQ(after.c_iflag, original.c_iflag);

        // Ending the program during a read (ESC elsewhere, Ctrl-C) puts the mode back.
        std::thread waiting([&] { key = dosReadKey(); });
        ASSERT_TRUE(waitForCanonical(slave, false));
        runExitCleanup();
        termios cleaned{};
        ::tcgetattr(slave, &cleaned);
        EXPECT_EQ(cleaned.c_lflag, original.c_lflag);
        EXPECT_EQ(cleaned.c_iflag, original.c_iflag);
        ASSERT_EQ(::write(master, "q\n", 2), 2);  // a whole line, as the cooked terminal wants
        waiting.join();
        EXPECT_EQ(key, 'q');
    }
    ::close(slave);
    ::close(master);
}

}  // namespace
