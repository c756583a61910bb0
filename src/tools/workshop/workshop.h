// The workshop's jobs on the parameters: compare a file with the controller, and restore
// a file onto it, each register written, read back and reported on.
#pragma once

#include "tools/common/catalogue.h"
#include "tools/common/value_check.h"
#include "tools/workshop/parameter_file.h"
#include "tools/workshop/transfers.h"

#include <string>
#include <vector>

// The test-mode and command registers (2650-2662): restored only when asked for one by one.
bool IsTestOrCommandRegister(int address);
// The register "Restore factory settings" writes to: a snapshot is kept before it.
constexpr int FACTORY_RESTORE_REGISTER = 2654;
// The parameter store command: register 2655, value 1.
constexpr int PARAMETER_STORE_REGISTER = 2655;
// The command registers (factory restore 2654, parameter store 2655): they clear
// themselves once the command is done, so a write to them is judged by its echo.
bool IsCommandRegister(int address);
// The parameters as the tables hold them now (as last read from the controller).
ParameterFile ParametersNow();

struct ComparedRegister {
    RegisterInfo info;
    int fileRaw = 0;
    int controllerRaw = 0; // as just read from the controller
    bool differs = false;
};

// The file's registers against the values the tables hold (just read from the
// controller): differences first, then the rest, each group in register order.
std::vector<ComparedRegister> CompareWithController(const ParameterFile &file);
// The parameters a file does not hold (a file may hold some only), in register order.
std::vector<RegisterInfo> MissingFromFile(const ParameterFile &file);
// "the file lacks 2 of the 70 parameters: 2548 Dc current limited volt, 2549 Lack volt";
// "" when it holds them all.
std::string MissingText(const ParameterFile &file);

// The file's values for the registers a restore may write (the test and command registers
// aside), each held to the one check of a value: those refused, and those outside their
// usual range, each named ("2629 hall fixed angle: 1000 is outside this parameter's range:
// 0 to 359").
struct FileValueProblems {
    std::vector<std::string> refused;
    std::vector<std::string> unusual;
};
FileValueProblems CheckFileValues(const ParameterFile &file);

// Restore: the chosen registers written, all six tables read back, each register
// reported; then, if asked for and every register was verified, the parameter store.
class Restore {
  public:
    void start(const std::vector<ComparedRegister> &chosen, bool store);
    // true once everything has an outcome.
    bool poll();
    // Stops where it stands (asked to end): what waits is not sent, the write on the line
    // is not waited for, nothing is stored. Each line says what became of it.
    void abandon();

    struct Line {
        ComparedRegister reg;
        std::string outcome;   // "written and verified", "refused by the controller (...)", ...
        bool verified = false; // read back holding the file's value
    };
    const std::vector<Line> &lines() const { return lines_; }
    bool allVerified() const;
    // "" when not asked for, else what became of the store command.
    const std::string &storeOutcome() const { return storeOutcome_; }
    // "writing 3 of 12", "reading back", "storing", "done".
    std::string progress() const;

  private:
    enum class Phase { Writing, Verifying, Storing, Done } phase_ = Phase::Done;
    std::vector<Line> lines_;
    bool store_ = false;
    RegisterWrites writes_;
    TableRead readBack_;
    RegisterWrites storeWrite_;
    std::string storeOutcome_;
};
