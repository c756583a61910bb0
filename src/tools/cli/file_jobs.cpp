/*
 * Runs the jobs that need only files: comparing two parameter files, and writing a parameter
 * report from a file or from the controller's tables already read. Every file goes through
 * readFile, which turns a read failure into EXIT_USAGE and prints the file's warnings as notes.
 * PrepareReport checks the target and the files before any port opens, and ReportJob reads the
 * files again to use them.
 */
#include "tools/cli/file_jobs.h"

#include "tools/cli/job_context.h"
#include "tools/common/safe_files.h"
#include "tools/common/words.h"
#include "tools/workshop/file_diff.h"
#include "tools/workshop/parameter_report.h"

namespace {

// Reads one of the job's files; 0, or EXIT_USAGE said.
int readFile(const std::string &path, ParameterFile *file) {
    std::string error;
    // Any failure to read or parse the file is reported as a usage error, with the reader's own
    // message.
    if (!ReadParameterFile(path, file, &error))
        return Fail(EXIT_USAGE, error);
    for (const std::string &warning : file->warnings)
        Say("Note: " + path + ": " + warning);
    return 0;
}

} // namespace

int DiffJob(const AppOptions &o) {
    ParameterFile first, second;
    if (int status = readFile(o.file, &first))
        return status;
    if (int status = readFile(o.secondFile, &second))
        return status;
    std::vector<FileDifference> differences = DiffParameterFiles(first, second);
    Say("Comparing " + o.file + " → " + o.secondFile);
    for (const FileDifference &d : differences)
        Say((d.first && d.second ? "differs: " : "in one file only: ") + DifferenceLine(d));
    Say(differences.empty() ? "The two files hold the same values"
                            : PluralWithVerb(differences.size(), "register", "differs"));
    // Any difference gives EXIT_DIFFERENT, the same status as --compare.
    return differences.empty() ? 0 : EXIT_DIFFERENT;
}

int PrepareReport(const AppOptions &o) {
    std::string target, error;
    // Only checks that the report can be saved there; the file is written later by ReportJob.
    if (!SaveTarget(o.file, &target, &error))
        return Fail(EXIT_USAGE, "cannot save there: " + error);
    ParameterFile file;
    // These reads only check the files. Both go into the same discarded object, and ReportJob
    // reads them again.
    if (!o.against.empty())
        if (int status = readFile(o.against, &file))
            return status;
    if (!o.from.empty())
        if (int status = readFile(o.from, &file))
            return status;
    return 0;
}

int ReportJob(const AppOptions &o, const std::string &port) {
    ReportReference reference;
    if (!o.against.empty()) {
        reference.path = o.against;
        if (int status = readFile(o.against, &reference.file))
            return status;
    }
    ReportSource source;
    if (o.from.empty()) {
        // With no --from, the parameters are the controller's, read before this call, and port
        // names where they came from.
        source = ControllerReportSource(port);
    } else {
        ParameterFile file;
        if (int status = readFile(o.from, &file))
            return status;
        source = FileReportSource(o.from, file);
    }
    std::string error;
    // A write failure gives EXIT_SAVE_FAILED; on success a summary line of what was written is
    // printed.
    if (!WriteParameterReport(o.file, source, reference, &error))
        return Fail(EXIT_SAVE_FAILED, "cannot write the report: " + error);
    Say(ReportWritten(o.file, source, reference));
    return 0;
}
