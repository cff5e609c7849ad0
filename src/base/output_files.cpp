// Output files under a temporary name, committed with a backup of the old target.
#include "base/output_files.h"

#include <string_view>
#include <vector>

#include "base/file_names.h"
#include "base/file_streams.h"
#include "platform/dos_path.h"
#include "platform/interrupt.h"
#include "platform/scratch_files.h"

namespace {

void (*commitGate)(OutputFile* const*, std::size_t) = nullptr;

}  // namespace

OutputFile::~OutputFile() { discardOutputFile(*this); }

namespace {

// Two names for one directory entry, as the host resolves them ("P.BAK" and
// "P.bak" are one name when a file has either spelling). hostPath spells a name
// part as given or as the entry that equals it as a DOS drive sees names, so two
// name parts that differ even so name two entries, and neither directory is read
// for them. A path ending in a separator has an empty name part: it goes to hostPath.
bool sameEntry(const std::string& a, const std::string& b) {
    if (dosNamesEqual(a, b)) return true;
    std::string_view nameA = std::string_view(a).substr(dosNamePart(a));
    std::string_view nameB = std::string_view(b).substr(dosNamePart(b));
    if (!nameA.empty() && !nameB.empty() && !dosNamesEqual(nameA, nameB)) return false;
    return hostPath(a) == hostPath(b);
}

// The backup an output's commit makes, or an empty text when it makes none: outputs
// without backups, and a target that is its own ".bak" namesake ("-oP.BAK").
std::string backupOf(const OutputFile& output) {
    if (output.backup != Backup::keep) return "";
    std::string backup = backupNameOf(output.target);
    return sameEntry(backup, output.target) ? "" : backup;
}

[[nodiscard]] bool refuse(const OutputFile& output, const std::string& name) {
    reportText(output.events, Event::cannotOpen, name.c_str());
    return false;
}

[[nodiscard]] bool refuseTooLong(const OutputFile& output, const std::string& name) {
    reportText(output.events, Event::nameTooLong, name.c_str());
    return false;
}

// One output's way into place, and how far it has come, so that a failure later on
// can take it back.
struct CommitStep {
    OutputFile* output = nullptr;
    std::string backup;        // the ".bak" name it makes, or empty
    bool hadTarget = false;    // an old target was there
    bool hadBackup = false;    // a file of the backup's name was there
    std::string secondName;    // a hard link to the old target, while the commit runs
    std::string savedBackup;   // a hard link to the old backup, to put back after a failure
    bool movedAside = false;   // no hard links: the old target was renamed to the backup
    bool backedUp = false;     // the second name has become the backup
    bool placed = false;       // the new file has the target's name
};

// Every target and backup name is a regular file or free, and no two outputs share
// a target; the checks of the open, made again in case the directory changed.
bool namesAreFree(CommitStep* steps, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        CommitStep& step = steps[i];
        const std::string& target = step.output->target;
        NameKind kind = dosNameKind(target);
        if (kind == NameKind::other) return refuse(*step.output, target);
        for (std::size_t j = 0; j < i; ++j)
            if (sameEntry(steps[j].output->target, target)) return refuse(*step.output, target);
        step.hadTarget = kind == NameKind::regular;
        step.backup = step.hadTarget ? backupOf(*step.output) : "";
        if (step.backup.empty()) continue;
        NameKind backupKind = dosNameKind(step.backup);
        if (backupKind == NameKind::other) return refuse(*step.output, step.backup);
        step.hadBackup = backupKind == NameKind::regular;
    }
    return true;
}

// The old target gets a second name, which becomes the backup or, without one,
// lets the old file come back if a later step fails; an old backup gets one too.
bool keepOldFiles(CommitStep& step) {
    if (!step.hadTarget) return true;
    const std::string& target = step.output->target;
    if (step.hadBackup && dosLinkScratch(step.backup, step.savedBackup) != kDosLinked) step.savedBackup.clear();
    switch (dosLinkScratch(target, step.secondName)) {
        case kDosLinked: return true;
        case kDosNoSource:
            // Another program removed the target meanwhile: there is nothing to keep.
            step.hadTarget = false;
            return true;
        case kDosLinkFailed: return refuse(*step.output, step.backup.empty() ? target : step.backup);
        case kDosNoLinks: break;
    }
    if (step.backup.empty()) return true;  // replaced in one step, as it has no backup
    // No hard links here: the old target is renamed to the backup, and the target's
    // name is missing until the new file takes it. The stop signals wait meanwhile,
    // so only a crash can fall in between.
    if (dosReplace(target, step.backup) != 0) return refuse(*step.output, step.backup);
    step.movedAside = true;
    return true;
}

// The second name becomes the backup while the target still holds the old file, so
// that at every moment the target and its backup are an old or a new pair.
bool makeBackup(CommitStep& step) {
    if (step.backup.empty() || step.secondName.empty()) return true;
    if (dosReplace(step.secondName, step.backup) != 0) return refuse(*step.output, step.backup);
    step.secondName.clear();
    step.backedUp = true;
    return true;
}

bool placeNewFile(CommitStep& step) {
    if (dosReplace(step.output->tempPath, step.output->target) != 0) return refuse(*step.output, step.output->target);
    step.output->tempPath.clear();
    step.placed = true;
    return true;
}

// Gives the file behind `from` the name `to` as well, replacing what `to` holds.
bool relink(const std::string& from, const std::string& to) {
    std::string again;
    if (dosLinkScratch(from, again) != kDosLinked) return false;
    if (dosReplace(again, to) == 0) return true;
    dosRemoveScratch(again);
    return false;
}

// Puts the target and its backup back as they were before the commit: the old
// files under their names, or no file where there was none.
void takeBack(CommitStep& step) {
    const std::string& target = step.output->target;
    bool targetIsOld = !step.placed;
    if (step.placed) {
        if (!step.secondName.empty()) targetIsOld = dosReplace(step.secondName, target) == 0;
        else if (step.backedUp) targetIsOld = relink(step.backup, target);
        else if (step.movedAside) targetIsOld = dosReplace(step.backup, target) == 0;
        else if (!step.hadTarget) targetIsOld = dosRemove(target.c_str()) == 0;
    } else if (step.movedAside) {
        targetIsOld = dosReplace(step.backup, target) == 0;
    }
    // The backup's old file comes back only once the target holds the old target
    // again, since until then the backup may be its only name.
    if (step.backedUp && targetIsOld) {
        if (!step.savedBackup.empty()) dosReplace(step.savedBackup, step.backup);
        else if (!step.hadBackup) dosRemove(step.backup.c_str());
    }
    dosRemoveScratch(step.secondName);
    dosRemoveScratch(step.savedBackup);
}

// The commit in its phases: second names for the old files, the backups, the new
// files over the targets, and last the second names nobody needs. A failed step
// stops it with everything taken back.
bool commitSteps(CommitStep* steps, std::size_t count) {
    if (!namesAreFree(steps, count)) return false;
    bool (*const phases[])(CommitStep&) = {keepOldFiles, makeBackup, placeNewFile};
    for (auto phase : phases) {
        for (std::size_t i = 0; i < count; ++i) {
            if (phase(steps[i])) continue;
            for (std::size_t j = count; j-- > 0;) takeBack(steps[j]);
            return false;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        dosRemoveScratch(steps[i].secondName);
        dosRemoveScratch(steps[i].savedBackup);
    }
    return true;
}

}  // namespace

bool createOutputFile(OutputFile& output, const std::string& target, Backup backup, const EventSink& events,
                      bool textMode) {
    discardOutputFile(output);
    output.target = target;
    output.backup = backup;
    output.sink = nullptr;
    output.events = events;
    // The names the output leaves are names the system must take: its scratch names
    // need not be (they are made relative to their folder, and cut short).
    if (!hostNameFits(target)) return refuseTooLong(output, target);
    DosFolderScope folders;
    NameKind kind = dosNameKind(target);
    if (kind == NameKind::other) return refuse(output, target);
    if (kind == NameKind::regular) {
        std::string backupName = backupOf(output);
        if (!backupName.empty() && !hostNameFits(backupName)) return refuseTooLong(output, backupName);
        if (!backupName.empty() && dosNameKind(backupName) == NameKind::other) return refuse(output, backupName);
    }
    output.stream = dosCreateScratch(target, textMode, output.tempPath);
    if (!output.stream) return refuse(output, target);
    return true;
}

bool createOutputIn(const OutputSink& sink, OutputFile& output, const std::string& target, const EventSink& events,
                    bool textMode) {
    discardOutputFile(output);
    output.target = target;
    output.backup = Backup::none;
    output.sink = &sink;
    output.events = events;
    if (sink.write == nullptr || sink.commit == nullptr) return refuse(output, target);
    output.stream = dosOpenSink(
        [&sink, target](long offset, const void* data, std::size_t size) {
            return sink.write(sink.user, target, offset, data, size);
        },
        textMode);
    if (!output.stream) return refuse(output, target);
    return true;
}

bool finishOutputStream(OutputFile& output) { return !output.stream || closeOrReport(output.stream, output.events); }

OutputResult commitOutputFiles(OutputFile* const* outputs, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (finishOutputStream(*outputs[i])) continue;
        for (std::size_t j = 0; j < count; ++j) discardOutputFile(*outputs[j]);
        return OutputResult::writeFailed;
    }
    std::vector<CommitStep> steps;
    for (std::size_t i = 0; i < count; ++i) {
        if (outputs[i]->sink != nullptr) continue;
        steps.emplace_back();
        steps.back().output = outputs[i];
    }

    if (commitGate != nullptr && !steps.empty()) commitGate(outputs, count);
    StopSignalHold hold;
    bool done = false;
    {
        DosFolderScope folders;
        done = commitSteps(steps.data(), steps.size());
    }
    for (std::size_t i = 0; done && i < count; ++i) {
        const OutputSink* sink = outputs[i]->sink;
        if (sink != nullptr) sink->commit(sink->user, outputs[i]->target);
    }
    for (std::size_t i = 0; i < count; ++i) discardOutputFile(*outputs[i]);
    if (done) outputCommitted();
    return done ? OutputResult::done : OutputResult::refused;
}

void setCommitGate(void (*gate)(OutputFile* const*, std::size_t)) { commitGate = gate; }

OutputResult commitOutputFile(OutputFile& output) {
    OutputFile* one = &output;
    return commitOutputFiles(&one, 1);
}

void discardOutputFile(OutputFile& output) {
    output.stream.reset();
    dosRemoveScratch(output.tempPath);
    output.tempPath.clear();
}
