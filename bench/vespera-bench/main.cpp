/*
 * Runs a benchmark tool by dispatching to a named subcommand from a shared registry of Subcommand
 * entries. main ignores the file-size-limit signal, loads the image format plugins, then matches
 * argv[1] against each registered name. It applies an optional thread cap from the environment and
 * hands the remaining arguments to that entry's run function. The argument parsers throw
 * std::invalid_argument on malformed text, and main turns any std::exception from a run into a
 * message and exit status 1. A missing or unknown subcommand prints usage and returns 2.
 */
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>

#include <tbb/global_control.h>

#include "platform/files/LocalFileName.h"
#include "platform/files/RegularFile.h"
#include "platform/imaging/ImageFormatPlugins.h"
#include "vespera-bench/Subcommand.h"

// A function-local static is built on first use, so the registry exists before any caller in
// another file appends to it, whatever the static initialisation order.
std::vector<Subcommand>& Subcommands() {
    static std::vector<Subcommand> all;
    return all;
}

int IntArgument(const std::string& text) {
    std::size_t used = 0;
    // std::stoi itself throws on text with no leading digits or an out-of-range value. The used
    // count rejects trailing text: "12x" parses as 12 with 2 of 3 characters used and throws.
    const int value = std::stoi(text, &used);
    if (used != text.size())
        throw std::invalid_argument("not an integer: " + text);
    return value;
}

double DoubleArgument(const std::string& text) {
    std::size_t used = 0;
    // The same trailing-text check as IntArgument: "1.5s" stops after 3 of 4 characters and is
    // rejected.
    const double value = std::stod(text, &used);
    if (used != text.size())
        throw std::invalid_argument("not a number: " + text);
    return value;
}

QString FileArgument(const std::string& text) { return platform::FileNameFromLocal(QByteArray::fromStdString(text)); }

namespace {

// VESPERA_THREADS=N caps the engine's parallel loops at N threads for the
// whole run (oneTBB's global control); unset or 0 leaves oneTBB's default.
std::unique_ptr<tbb::global_control> LimitThreadsFromEnvironment() {
    const char* text = std::getenv("VESPERA_THREADS");
    if (!text || !*text)
        return nullptr;
    // Non-numeric text throws here, and main reports it as a failure of the chosen subcommand.
    const int threads = IntArgument(text);
    if (threads < 0)
        throw std::invalid_argument("VESPERA_THREADS must be 0 or more");
    if (threads == 0)
        return nullptr;
    return std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                 static_cast<std::size_t>(threads));
}

void PrintUsage() {
    std::fprintf(stderr, "usage: vespera-bench SUBCOMMAND ARGS...\n");
    std::fprintf(stderr, "environment: VESPERA_THREADS=N runs the engine on at most N threads\n\n");
    for (const auto& s : Subcommands())
        std::fprintf(stderr, "  %s %s\n      %s\n", s.name.c_str(), s.usage.c_str(), s.summary.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    platform::IgnoreFileSizeLimitSignal();
    imaging::LoadImageFormatPlugins();
    if (argc < 2) {
        PrintUsage();
        return 2;
    }
    const std::string name = argv[1];
    for (const auto& s : Subcommands()) {
        if (s.name != name)
            continue;
        try {
            // The global_control cap holds only while the object exists, so it is kept in scope
            // around the call to run.
            const auto limit = LimitThreadsFromEnvironment();
            return s.run(std::vector<std::string>(argv + 2, argv + argc));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vespera-bench %s: %s\n", name.c_str(), e.what());
            return 1;
        }
    }
    std::fprintf(stderr, "vespera-bench: unknown subcommand '%s'\n\n", name.c_str());
    PrintUsage();
    return 2;
}
