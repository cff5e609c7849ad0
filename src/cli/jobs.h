// --jobs: several pictures at once, each in a worker process forked from the run
// (the program's state is the process's: the scratch files, the picture's name, the
// interrupt's status, the end-of-file rule), a worker converting one picture at a
// time. What the run prints, writes and ends with is exactly what one picture at a
// time gives:
//
// - each worker's standard output and error come to the run through its channel
//   and are printed in the order of the pictures, each block whole;
// - a worker puts a picture's outputs in place only when the run lets it: once
//   every picture before it has been let go on (and never when one of them ends the
//   run), and once no picture before it that is still putting its outputs in place
//   touches a name its outputs touch (compared as a DOS drive compares names), so
//   outputs that share a name replace one another in order, while others go in
//   side by side; the tables of the directories (platform/directory_tables.h) are
//   brought up to date with what the pictures before it did;
// - the end-of-file rule runs in the order of the pictures: a picture is given out
//   with the run's count of reads past the end so far, and one that read past an end
//   while a picture before it did too (which it could not know) is converted again,
//   with the count it should have had;
// - a failure that ends the run (a bad depth, a second read past the end) ends it
//   at that picture: the workers are stopped, the outputs after it never made;
// - an argument that could name a file of the run's own outputs, or that names
//   nothing while pictures before it are still at work, is expanded once they are
//   done;
// - an archive (which puts an output in place for each of its members) is
//   converted by the run itself, in its turn, once the pictures before it are done.
#pragma once

#include <vector>

#include "cli/batch.h"
#include "cli/run_options.h"

int runJobs(const std::vector<const char*>& arguments, const RunOptions& options, const PictureHandlers& handlers);
