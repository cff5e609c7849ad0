// Control characters in the texts of pictures and in names, as the program prints
// them: outside the C and POSIX locales each is written as an escape (a comment that
// sets the terminal's title, clears the screen or makes the terminal type an answer
// into the shell reaches it as plain text); in the C locale the bytes are printed as
// the DOS program printed them, unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encode_cli/encode_runner.h"
#include "support/pic_encoder.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// A title, an answer typed back, a cleared screen, a bell, DEL and a CR LF line end.
const std::string kComment = "/MM/AUmal\x1b[6n/:title\x1b]0;pwned\x07 clear\x1b[2J del\x7f\r\nnext";
// A name holding ESC c, which resets the terminal.
const std::string kName = "A\x1b" "cB.PIC";

std::string picture() {
    PicPicture p;
    p.depth = 15;
    p.width = 4;
    p.height = 2;
    p.comment = kComment;
    p.pixels.assign(8, 0);
    return bytesOf(encodePic(p));
}

bool holdsControls(const std::string& text) {
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7F) return true;
    return false;
}

TEST(Voice, ControlCharactersOfCommentsAndNamesAreEscapedOutsideTheCLocale) {
    TempDir dir;
    dir.write(kName, picture());
    const std::vector<std::vector<std::string>> commands = {{"-i", kName}, {".bmp", "-oOUT.BMP", kName}};
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[0]);
        RunSettings c;
        c.env = {"LC_ALL=C"};
        ProgramResult dos = runTovixBinary(args, dir.path(), c);
        EXPECT_EQ(dos.status, 0) << dos.output;
        EXPECT_NE(dos.output.find("title\x1b]0;pwned\x07 clear\x1b[2J del\x7f\r\nnext"), std::string::npos)
            << "the C locale prints the comment's bytes as they are: " << dos.output;
        for (const char* locale : {"LC_ALL=C.UTF-8", "LC_ALL=en_US.UTF-8"}) {
            SCOPED_TRACE(locale);
            RunSettings settings;
            settings.env = {locale};
            ProgramResult run = runTovixBinary(args, dir.path(), settings);
            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_FALSE(holdsControls(run.output + run.errors)) << run.output << run.errors;
            EXPECT_NE(run.output.find("title\\x1b]0;pwned\\x07 clear\\x1b[2J del\\x7f\r\nnext"), std::string::npos)
                << run.output;
            if (args[0] == "-i") {
                EXPECT_NE(run.output.find("A\\x1bcB.PIC"), std::string::npos) << run.output;
            }
        }
    }
}

// tovix-encode names its inputs in every locale it speaks, so the same.
TEST(Voice, TheEncodersNamesAreEscapedToo) {
    TempDir dir;
    dir.write("bad\x1b]0;x\x07.png", "no picture");
    EncodeRun run = runEncodeBinary({"bad\x1b]0;x\x07.png", "missing\xc2\x9b" "2J.bmp"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(holdsControls(run.errors)) << run.errors;
    EXPECT_EQ(run.errors.find("\xc2\x9b"), std::string::npos) << "U+009B, a CSI of its own";
    EXPECT_NE(run.errors.find("bad\\x1b]0;x\\x07.png"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("missing\\u009b2J.bmp"), std::string::npos) << run.errors;
}

}  // namespace
