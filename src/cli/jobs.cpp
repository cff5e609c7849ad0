// The run's side (the pictures handed out, their output printed in order, their
// turns to commit given) and the worker's side (a picture at a time, its output
// and its turn through the channel) of --jobs. A worker is a child forked from the
// run that converts one picture after another, so that a picture costs a few
// messages rather than a process; the run forks more of them, up to four for each
// job, while some wait for their turn to commit.
//
// The channel carries frames: a type byte, the payload's length (4 bytes, little
// end first) and the payload. To the worker: P (a picture: the run's count of
// reads past the end, the directory changes the worker has not seen, the picture's
// name, host path, path below the folder walked and member pattern) and V (the verdict at the
// gate: 1 and the directory changes it has not seen, or 0: give the outputs up).
// From the worker: O (a stream's byte, 1 or 2, and the bytes written there), G (at
// the commit gate: the end-of-file counts), D (done: the result, the counts, the
// directory changes it made), E (the program ended: its status and the counts;
// the worker is gone).
#include "cli/jobs.h"

#include <signal.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>

#include "base/file_names.h"
#include "base/output_files.h"
#include "cli/archive_inputs.h"
#include "cli/program_events.h"
#include "platform/console.h"
#include "platform/directory_tables.h"
#include "platform/dos_path.h"
#include "platform/interrupt.h"
#include "platform/processes.h"
#include "platform/scratch_files.h"

namespace {

// --- Frames -------------------------------------------------------------------

constexpr char kOutput = 'O';
constexpr char kGate = 'G';
constexpr char kDone = 'D';
constexpr char kEnded = 'E';
constexpr char kVerdict = 'V';
constexpr char kPicture = 'P';
constexpr std::size_t kFrameHead = 5;

void putNumber(std::string& out, int64_t value) {
    uint64_t bits = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

int64_t takeNumber(const std::string& in, std::size_t& at) {
    uint64_t bits = 0;
    for (int i = 0; i < 8 && at < in.size(); ++i, ++at) bits |= static_cast<uint64_t>(static_cast<unsigned char>(in[at])) << (8 * i);
    return static_cast<int64_t>(bits);
}

void putText(std::string& out, const std::string& text) {
    putNumber(out, static_cast<int64_t>(text.size()));
    out += text;
}

std::string takeText(const std::string& in, std::size_t& at) {
    std::size_t length = static_cast<std::size_t>(takeNumber(in, at));
    if (at > in.size() || length > in.size() - at) length = in.size() - std::min(at, in.size());
    std::string text = in.substr(std::min(at, in.size()), length);
    at += length;
    return text;
}

std::string frameOf(char type, const std::string& payload) {
    std::string frame(1, type);
    uint32_t length = static_cast<uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i) frame += static_cast<char>((length >> (8 * i)) & 0xFF);
    return frame + payload;
}

// Takes one whole frame off the front of the bytes; false when none has come whole.
bool takeFrame(std::string& bytes, char& type, std::string& payload) {
    if (bytes.size() < kFrameHead) return false;
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[1 + i])) << (8 * i);
    if (bytes.size() < kFrameHead + length) return false;
    type = bytes[0];
    payload = bytes.substr(kFrameHead, length);
    bytes.erase(0, kFrameHead + length);
    return true;
}

std::string changesOf(const std::vector<DirectoryChange>& changes, std::size_t from = 0) {
    std::string out;
    putNumber(out, static_cast<int64_t>(changes.size() - std::min(from, changes.size())));
    for (std::size_t i = from; i < changes.size(); ++i) {
        putNumber(out, changes[i].made ? 1 : 0);
        putNumber(out, static_cast<int64_t>(changes[i].kind));
        putText(out, changes[i].hostPath);
    }
    return out;
}

std::vector<DirectoryChange> takeChanges(const std::string& in, std::size_t& at) {
    std::vector<DirectoryChange> changes;
    int64_t count = takeNumber(in, at);
    for (int64_t i = 0; i < count && at < in.size(); ++i) {
        DirectoryChange change;
        change.made = takeNumber(in, at) != 0;
        change.kind = static_cast<EntryKind>(takeNumber(in, at));
        change.hostPath = takeText(in, at);
        changes.push_back(std::move(change));
    }
    return changes;
}

// --- The worker ---------------------------------------------------------------

int workerChannel = -1;
long toldAtStart = 0;
long resetsAtStart = 0;

// The end-of-file counts of this picture: reads past the end told, resets.
std::string countsOfPicture() {
    std::string out;
    putNumber(out, readsPastEndTold() - toldAtStart);
    putNumber(out, readsPastEndResets() - resetsAtStart);
    return out;
}

// A run that has gone leaves nobody to finish for: the scratch files go.
[[noreturn]] void abandon(int status) {
    removeScratchFiles();
    _exit(status);
}

// The output frames not yet sent: they go with the next frame of another kind (or
// once they are many), so that the run is woken once for a picture's output and
// its turn rather than for every write.
std::string unsent;
constexpr std::size_t kMostUnsent = 65536;

void send(char type, const std::string& payload) {
    unsent += frameOf(type, payload);
    if (type == kOutput && unsent.size() < kMostUnsent) return;
    std::string bytes;
    bytes.swap(unsent);
    if (!sendAll(workerChannel, bytes)) abandon(1);
}

// The run's next frame, waited for; false at the end of the channel.
bool receiveFrame(char& type, std::string& payload) {
    std::string head;
    if (!receiveExactly(workerChannel, head, kFrameHead)) return false;
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(static_cast<unsigned char>(head[1 + i])) << (8 * i);
    type = head[0];
    return receiveExactly(workerChannel, payload, length);
}

void tapOutput(int stream, const char* bytes, std::size_t count) {
    std::string payload(1, static_cast<char>(stream));
    payload.append(bytes, count);
    send(kOutput, payload);
}

// The names an output's commit touches, as a DOS drive compares them: its target
// and, where it keeps one, its backup. Two pictures whose names differ so may be
// put in place side by side.
void putNamesOf(std::string& out, OutputFile* const* outputs, std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& target = outputs[i]->target;
        names.push_back(foldedName(target.substr(fileNamePart(target))));
        if (outputs[i]->backup == Backup::keep) {
            std::string backup = backupNameOf(target);
            names.push_back(foldedName(backup.substr(fileNamePart(backup))));
        }
    }
    putNumber(out, static_cast<int64_t>(names.size()));
    for (const std::string& name : names) putText(out, name);
}

// Waits for the run's verdict: the outputs go in place (with the directories as
// the pictures before have left them), or they are given up and the worker ends.
void workerGate(OutputFile* const* outputs, std::size_t count) {
    std::string gate = countsOfPicture();
    putNamesOf(gate, outputs, count);
    send(kGate, gate);
    char type = 0;
    std::string payload;
    if (!receiveFrame(type, payload) || type != kVerdict || payload.empty()) abandon(1);
    if (payload[0] != 1) abandon(0);
    std::size_t at = 1;
    applyDirectoryChanges(takeChanges(payload, at));
}

// exitProgram's last step in a worker: the run hears the status and the counts.
void workerEnded(int status) {
    std::string payload;
    putNumber(payload, status);
    payload += countsOfPicture();
    send(kEnded, payload);
    _exit(status);
}

int runWorker(int channel, const RunOptions& options, const PictureHandlers& handlers) {
    // The run tells of an interrupt, once; a worker only cleans up after itself
    // (startChild has made it so).
    workerChannel = channel;
    setConsoleTap(tapOutput);
    setExitHook(workerEnded);
    setCommitGate(workerGate);
    giveWayToParent();
    char type = 0;
    std::string payload;
    while (receiveFrame(type, payload)) {
        if (type != kPicture) abandon(1);
        std::size_t at = 0;
        setReadsPastEnd(static_cast<int>(takeNumber(payload, at)));
        applyDirectoryChanges(takeChanges(payload, at));
        PictureFile picture;
        picture.name = takeText(payload, at);
        picture.hostPath = takeText(payload, at);
        picture.below = takeText(payload, at);
        picture.member = takeText(payload, at);
        toldAtStart = readsPastEndTold();
        resetsAtStart = readsPastEndResets();
        startDirectoryChangeLog();
        int result = handlePicture(picture, options, handlers);
        std::string done;
        putNumber(done, result);
        done += countsOfPicture();
        done += changesOf(takeDirectoryChangeLog());
        send(kDone, done);
    }
    return 0;
}

// --- The run ------------------------------------------------------------------

// The workers alive, for the run's end, which may come in a signal handler: each is
// stopped and waited for, so that every scratch file is gone when the run ends.
constexpr int kMostWorkers = 4096;
volatile int livePids[kMostWorkers];

void remember(int pid) {
    for (int i = 0; i < kMostWorkers; ++i)
        if (livePids[i] == 0) {
            livePids[i] = pid;
            return;
        }
}

void forget(int pid) {
    for (int i = 0; i < kMostWorkers; ++i)
        if (livePids[i] == pid) livePids[i] = 0;
}

void stopEveryWorker() {
    for (int i = 0; i < kMostWorkers; ++i)
        if (livePids[i] > 0) stopChild(livePids[i]);
    for (int i = 0; i < kMostWorkers; ++i) {
        int pid = livePids[i];
        if (pid <= 0) continue;
        livePids[i] = 0;
        reapChild(pid);
    }
}

struct Item {
    const char* argument = nullptr;  // an argument that named no picture, or none
    NoMatch why = NoMatch::none;
    PictureFile picture;
};

constexpr std::size_t kNone = SIZE_MAX;

struct Worker {
    ChildProcess process;
    std::string inbox;           // bytes of frames not yet whole
    std::size_t syncedAt = 0;    // the run's change log its tables have reached
    std::size_t item = kNone;    // the picture it works on, or none
    bool gone = false;           // ended the program, or its channel ended
};

// A picture given to a worker, as far as it has come.
struct Job {
    enum class State { running, atGate, committing, done, ended, died };
    std::size_t worker = kNone;
    State state = State::running;
    int readsPastEnd = 0;        // the count it was started with
    std::deque<std::pair<int, std::string>> output;  // not yet printed
    long told = 0;
    long resets = 0;
    int result = 1;
    int status = 1;              // the status it ended the program with
    std::vector<DirectoryChange> changes;
    std::vector<std::string> names;  // what its commit touches, folded
    bool granted = false;        // the run has let it go on past the pictures before it
};

class JobRun {
public:
    JobRun(const std::vector<const char*>& arguments, const RunOptions& options, const PictureHandlers& handlers)
        : arguments_(arguments), options_(options), handlers_(handlers), progress_(options) {}

    int run();

private:
    bool expandNext();
    bool start(std::size_t item);
    std::size_t idleWorker();
    bool grantNext();
    void absorb(Job& job);
    bool finishHead();
    void print(Job& job);
    void readWorkers();
    void take(Worker& worker);
    void restart(std::size_t item);
    void retire(Worker& worker);
    void closeWorkers();
    [[noreturn]] void endRun(int status);
    int running() const;

    const std::vector<const char*>& arguments_;
    const RunOptions& options_;
    const PictureHandlers& handlers_;
    Progress progress_;
    std::vector<Item> items_;
    std::size_t nextArgument_ = 0;
    // The items in order: those before finished_ are printed and counted, those
    // before granted_ have been let go on past the ones before them (a picture to
    // commit, or to count as done), those before started_ are given to workers.
    std::size_t started_ = 0;
    std::size_t granted_ = 0;
    std::size_t finished_ = 0;
    bool runEnds_ = false;      // an item granted ends the run: nothing after it is
    std::map<std::size_t, Job> jobs_;
    std::vector<Worker> workers_;
    bool noWorkers_ = false;    // no worker could be made: the run converts here
    int readsPastEnd_ = 0;      // the run's count of reads past the end, after the items granted
    std::vector<DirectoryChange> changes_;  // every change of the pictures granted, as they came
    BatchTally tally_;
    std::size_t shownHead_ = kNone;
    int picturesShown_ = 0;
};

int JobRun::running() const {
    int count = 0;
    for (const auto& [item, job] : jobs_) count += job.state == Job::State::running ? 1 : 0;
    return count;
}

// Expands the next argument into items; false when it must wait for the pictures
// before it (or there is none left).
bool JobRun::expandNext() {
    if (nextArgument_ >= arguments_.size()) return false;
    const char* arg = arguments_[nextArgument_];
    const bool pending = finished_ < items_.size();
    if (pending && mayNameRunOutputs(arg, options_)) return false;
    ArgumentMatches matches = expandArgument(arg, options_);
    if (matches.pictures.empty() && pending) return false;
    ++nextArgument_;
    if (matches.pictures.empty()) {
        items_.push_back(Item{arg, matches.why, PictureFile{}});
        return true;
    }
    if (progress_.wanted()) progress_.addToTotal(static_cast<int>(matches.pictures.size()));
    for (PictureFile& picture : matches.pictures) items_.push_back(Item{nullptr, NoMatch::none, std::move(picture)});
    return true;
}

// An idle worker, forked when there is none and the pool has room; kNone when the
// pool is full, or when no process can be had.
std::size_t JobRun::idleWorker() {
    for (std::size_t w = 0; w < workers_.size(); ++w)
        if (!workers_[w].gone && workers_[w].item == kNone) return w;
    std::size_t alive = 0;
    for (const Worker& worker : workers_) alive += worker.gone ? 0 : 1;
    if (alive >= static_cast<std::size_t>(std::min(kMostWorkers, options_.jobs * 4))) return kNone;
    std::vector<int> others;
    for (const Worker& worker : workers_)
        if (!worker.gone) others.push_back(worker.process.channel);
    Worker worker;
    worker.syncedAt = changes_.size();
    const RunOptions& options = options_;
    const PictureHandlers& handlers = handlers_;
    if (!startChild(worker.process, others, [&](int channel) { return runWorker(channel, options, handlers); })) {
        if (alive == 0) noWorkers_ = true;
        return kNone;
    }
    remember(worker.process.pid);
    workers_.push_back(std::move(worker));
    return workers_.size() - 1;
}

// Gives the picture to a worker; false when none is free.
bool JobRun::start(std::size_t item) {
    // An archive puts many outputs in place, each in its turn: the run converts it
    // itself once every picture before it is done.
    if (!items_[item].picture.member.empty() || isArchiveInput(items_[item].picture)) return true;
    std::size_t w = idleWorker();
    if (w == kNone) return false;
    Worker& worker = workers_[w];
    Job& job = jobs_[item];
    job = Job{};
    job.worker = w;
    job.readsPastEnd = readsPastEnd_;
    worker.item = item;
    const PictureFile& picture = items_[item].picture;
    std::string payload;
    putNumber(payload, readsPastEnd_);
    payload += changesOf(changes_, worker.syncedAt);
    worker.syncedAt = changes_.size();
    putText(payload, picture.name);
    putText(payload, picture.hostPath);
    putText(payload, picture.below);
    putText(payload, picture.member);
    if (!sendAll(worker.process.channel, frameOf(kPicture, payload))) {
        job.state = Job::State::died;
        retire(worker);
    }
    return true;
}

void JobRun::print(Job& job) {
    for (const auto& [stream, bytes] : job.output) {
        if (stream == 1) sayBytes(bytes.data(), bytes.size());
        else sayErrorBytes(bytes.data(), bytes.size());
    }
    job.output.clear();
}

// Reads the frames that have come whole from the worker into the job of its picture.
void JobRun::take(Worker& worker) {
    char type = 0;
    std::string payload;
    while (takeFrame(worker.inbox, type, payload)) {
        if (worker.item == kNone) continue;
        Job& job = jobs_[worker.item];
        std::size_t at = 0;
        switch (type) {
            case kOutput:
                if (!payload.empty()) job.output.emplace_back(payload[0], payload.substr(1));
                break;
            case kGate: {
                job.told = takeNumber(payload, at);
                job.resets = takeNumber(payload, at);
                int64_t names = takeNumber(payload, at);
                for (int64_t n = 0; n < names && at < payload.size(); ++n) job.names.push_back(takeText(payload, at));
                job.state = Job::State::atGate;
                break;
            }
            case kDone:
                job.result = static_cast<int>(takeNumber(payload, at));
                job.told = takeNumber(payload, at);
                job.resets = takeNumber(payload, at);
                job.changes = takeChanges(payload, at);
                job.state = Job::State::done;
                // Its tables have its own changes: they need not come back to it.
                worker.item = kNone;
                if (job.granted) absorb(job);
                break;
            case kEnded:
                job.status = static_cast<int>(takeNumber(payload, at));
                job.told = takeNumber(payload, at);
                job.resets = takeNumber(payload, at);
                job.state = Job::State::ended;
                worker.item = kNone;
                retire(worker);
                break;
            default: break;
        }
    }
}

void JobRun::readWorkers() {
    std::vector<int> fds;
    std::vector<std::size_t> reading;
    for (std::size_t w = 0; w < workers_.size(); ++w) {
        if (workers_[w].gone || workers_[w].item == kNone) continue;
        fds.push_back(workers_[w].process.channel);
        reading.push_back(w);
    }
    if (fds.empty()) return;
    std::vector<bool> ready;
    waitForInput(fds, ready);
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (!ready[i]) continue;
        Worker& worker = workers_[reading[i]];
        long got = receiveSome(worker.process.channel, worker.inbox);
        take(worker);
        if (got <= 0 && !worker.gone) {
            // The channel ended without a word: the worker's picture died with it.
            if (worker.item != kNone) jobs_[worker.item].state = Job::State::died;
            worker.item = kNone;
            retire(worker);
        }
    }
}

// A worker that is no more: waited for and left out of the pool.
void JobRun::retire(Worker& worker) {
    if (worker.gone) return;
    worker.gone = true;
    closeChannel(worker.process.channel);
    reapChild(worker.process.pid);
    forget(worker.process.pid);
}

// Gives up the picture's work and gives it to a worker again, with the run's count
// of reads past the end.
void JobRun::restart(std::size_t item) {
    Job& job = jobs_[item];
    // A worker at the gate gives its outputs up and ends; one that is done goes on.
    if (job.state == Job::State::atGate && job.worker != kNone && !workers_[job.worker].gone) {
        Worker& worker = workers_[job.worker];
        sendAll(worker.process.channel, frameOf(kVerdict, std::string(1, '\0')));
        worker.item = kNone;
        retire(worker);
    }
    jobs_.erase(item);
    // Without a worker for it the run converts it itself, in its turn.
    start(item);
}

void JobRun::closeWorkers() {
    for (Worker& worker : workers_) {
        if (worker.gone) continue;
        closeChannel(worker.process.channel);
    }
    for (Worker& worker : workers_) {
        if (worker.gone) continue;
        worker.gone = true;
        reapChild(worker.process.pid);
        forget(worker.process.pid);
    }
}

[[noreturn]] void JobRun::endRun(int status) {
    stopEveryWorker();
    for (Worker& worker : workers_) closeChannel(worker.gone ? -1 : worker.process.channel);
    progress_.clear();
    exitProgram(status);
}

// The directory changes of a picture whose commit is done, into the run's tables
// and its log, for the workers of the pictures after it.
void JobRun::absorb(Job& job) {
    applyDirectoryChanges(job.changes);
    changes_.insert(changes_.end(), job.changes.begin(), job.changes.end());
    job.changes.clear();
}

// Lets the first item not yet granted go on, as far as the items before it allow:
// a picture at the gate commits once every picture before it is granted, its count
// of reads past the end is right (else it is converted again) and no picture still
// putting its outputs in place touches a name it touches; a picture done without a
// commit (it failed, or -i) is counted as done. True when an item was granted.
bool JobRun::grantNext() {
    if (runEnds_ || granted_ >= started_) return false;
    const std::size_t index = granted_;
    if (items_[index].argument != nullptr) {
        ++granted_;
        return true;
    }
    // A picture without a worker is converted by the run itself as it finishes.
    if (jobs_.count(index) == 0) return false;
    Job& job = jobs_[index];
    if (job.state == Job::State::running) return false;
    // Started on a count of reads past the end that the pictures before it have
    // changed since: right if it read past no end, else converted again.
    if ((job.readsPastEnd == 0) != (readsPastEnd_ == 0) && job.told > 0 && job.state != Job::State::died) {
        restart(index);
        return false;
    }
    if (job.state == Job::State::ended || job.state == Job::State::died) {
        runEnds_ = true;
        ++granted_;
        return true;
    }
    if (job.state == Job::State::atGate) {
        for (std::size_t before = finished_; before < index; ++before) {
            auto other = jobs_.find(before);
            if (other == jobs_.end() || other->second.state != Job::State::committing) continue;
            for (const std::string& name : job.names)
                for (const std::string& taken : other->second.names)
                    if (name == taken) return false;
        }
        Worker& worker = workers_[job.worker];
        std::string verdict(1, '\1');
        verdict += changesOf(changes_, worker.syncedAt);
        worker.syncedAt = changes_.size();
        sendAll(worker.process.channel, frameOf(kVerdict, verdict));
        job.state = Job::State::committing;
    } else {
        absorb(job);
    }
    job.granted = true;
    readsPastEnd_ = job.resets > 0 ? 0 : readsPastEnd_ + static_cast<int>(job.told);
    ++granted_;
    return true;
}

// Prints and counts the first item not yet finished, as far as its worker has come;
// true when it is finished.
bool JobRun::finishHead() {
    const std::size_t index = finished_;
    Item& item = items_[index];
    if (index < granted_ && item.argument != nullptr) {
        tellNoMatch(item.argument, item.why);
        ++tally_.failed;
        ++tally_.items;
        ++finished_;
        return true;
    }
    if (item.argument != nullptr) return false;
    if (shownHead_ != index) {
        shownHead_ = index;
        progress_.show(++picturesShown_, item.picture.name);
    }
    if (jobs_.count(index) == 0) {
        if (index != granted_) return false;
        // No worker could be had for it: the run converts it here, in its turn.
        setReadsPastEnd(readsPastEnd_);
        setStatusForPicture(index + 1 == items_.size() && nextArgument_ == arguments_.size(), tally_);
        startDirectoryChangeLog();
        int result = handlePicture(item.picture, options_, handlers_);
        // What it made and removed, for the workers of the pictures after it.
        std::vector<DirectoryChange> made = takeDirectoryChangeLog();
        changes_.insert(changes_.end(), made.begin(), made.end());
        readsPastEnd_ = readsPastEndSoFar();
        ++(result == 0 ? tally_.converted : tally_.failed);
        ++tally_.items;
        ++granted_;
        ++finished_;
        return true;
    }
    Job& job = jobs_[index];
    if (!job.granted && job.state != Job::State::ended && job.state != Job::State::died) {
        // Its output so far is printed as it comes while its count is right.
        if (job.state == Job::State::running && (job.readsPastEnd == 0) == (readsPastEnd_ == 0)) print(job);
        return false;
    }
    if (index >= granted_) return false;
    print(job);
    switch (job.state) {
        case Job::State::committing: return false;
        case Job::State::done:
            ++(job.result == 0 ? tally_.converted : tally_.failed);
            ++tally_.items;
            jobs_.erase(index);
            ++finished_;
            return true;
        case Job::State::ended: endRun(job.status);
        default:
            // A worker that ended without a word (a crash): the run ends there, as it
            // would have with the picture in the run's own process.
            endRun(1);
    }
}

int JobRun::run() {
    setExitCleanup(stopEveryWorker);
    for (;;) {
        while (running() < options_.jobs && !noWorkers_) {
            if (started_ == items_.size() && !expandNext()) break;
            if (items_[started_].argument == nullptr && !start(started_)) break;
            ++started_;
        }
        // Without workers every picture is converted here as its turn comes.
        if (noWorkers_) started_ = items_.size();
        bool finishedAny = false;
        while (grantNext()) finishedAny = true;
        while (finished_ < started_ && finishHead()) finishedAny = true;
        if (finished_ == items_.size() && nextArgument_ == arguments_.size()) break;
        if (finishedAny || (noWorkers_ && expandNext())) continue;
        readWorkers();
    }
    closeWorkers();
    setExitCleanup(nullptr);
    progress_.clear();
    if (tally_.failed == 0) setInterruptStatus(0);
    return finishRun(tally_, options_);
}

}  // namespace

int runJobs(const std::vector<const char*>& arguments, const RunOptions& options, const PictureHandlers& handlers) {
    JobRun run(arguments, options, handlers);
    return run.run();
}
