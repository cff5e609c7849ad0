// Every picture the hosts' tests read.
#include "support/every_picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tovix.h"

#include "support/corpus.h"
#include "support/fixture_pictures.h"
#include "support/other_programs.h"
#include "support/run_program.h"

// The trace lasts for one turn of the loop, so a failure inside `check` names its picture. Without
// the corpus the count covers the golden pictures and the fixtures.
int forEveryPicture(const TempDir& dir, const std::string& goldenTool,
                    const std::function<void(const std::string& path, const std::string& bytes)>& check) {
    int count = 0;
    const std::string golden = dir.file("golden");
    EXPECT_EQ(runCommand(shellQuoted(goldenTool) + " " + shellQuoted(golden)).status, 0);
    for (const auto& entry : std::filesystem::directory_iterator(golden)) {
        SCOPED_TRACE(entry.path().filename().string());
        ++count;
        check(entry.path().string(), readFileBytes(entry.path().string()));
    }
    for (const FixturePicture& fixture : fixturePictures()) {
        SCOPED_TRACE("fixture " + fixture.name);
        ++count;
        // Fixtures exist in memory, so they are written out to give `check` a real path.
        dir.write(fixture.name, fixture.bytes);
        check(dir.file(fixture.name), fixture.bytes);
    }
    for (const std::string& path : corpusPicturesOrNote()) {
        SCOPED_TRACE(path);
        ++count;
        check(path, readFileBytes(path));
    }
    return count;
}

Converted convertWidened(const std::string& bytes) {
    TempDir dir;
    dir.write("P.PIC", bytes);
    RunSettings settings;
    settings.env = {"LC_ALL=C"};
    Converted converted;
    converted.status = runTovixBinary({".q0", "-x", "P.PIC"}, dir.path(), settings).status;
    // After a failure q0 stays empty, and the status tells why.
    if (converted.status == 0) converted.q0 = dir.read("P.Q0");
    return converted;
}

int libraryResult(const std::string& bytes, int* finish) {
    int status = TOVIX_OK;
    tovix_decoder* decoder = tovix_open_memory(bytes.data(), bytes.size(), &status);
    // When the open fails its status is the verdict, and `*finish` is left untouched.
    if (decoder == nullptr) return status;
    tovix_set_widening(decoder, 3);
    tovix_info info;
    tovix_get_info(decoder, &info);
    // Three bytes a pixel; the extra one keeps the buffer from being empty.
    std::vector<uint8_t> row(static_cast<std::size_t>(info.width) * 3 + 1);
    // Rows overwrite one another, since just the status that ends them matters.
    while ((status = tovix_decode_row(decoder, row.data(), row.size())) == TOVIX_OK) {
    }
    // Asked before the close, which ends the decoder's life, and kept apart from the rows' status.
    if (finish != nullptr) *finish = tovix_finish(decoder);
    tovix_close(decoder);
    return status;
}
