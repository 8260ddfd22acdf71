// veyra-rc: compiles a module's resource list into the C++ source that embeds
// its resources in the module.
//
//   veyra-rc [-I FOLDER]... -o OUTPUT.cpp [-d DEPFILE] LIST

#include "tools/common/Conventions.h"
#include "tools/rc/ResourceImage.h"
#include "tools/rc/ResourceList.h"

#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: veyra-rc [-I FOLDER]... -o OUTPUT.cpp [-d DEPFILE] LIST\n"
    "Compiles a module's resource list into the C++ source that embeds its\n"
    "resources in the module.\n"
    "  -I FOLDER   a folder to find the files the list names in (more than one may be given)\n"
    "  -o FILE     the C++ source to write\n"
    "  -d FILE     a make rule naming every file the output depends on\n"
    "  --help, -h, /?  this text; --version the version\n";

// What the command line gave. Once ReadOptions has returned, output and list are set; an empty
// depfile means that no make rule is asked for.
struct Options {
    std::vector<std::filesystem::path> includeFolders;
    std::filesystem::path output;
    std::filesystem::path depfile;
    std::filesystem::path list;
};

Options ReadOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool takesValue = argument == "-I" || argument == "-o" || argument == "-d";
        // Checked before a branch below reads argv[++i], so a trailing "-o" ends in "-o takes a
        // value" instead of reading past the last argument.
        if (takesValue && i + 1 == argc) {
            throw std::runtime_error(argument + " takes a value");
        }
        if (argument == "-I") {
            // Each -I adds a folder in the order given, while a repeated -o or -d replaces the
            // earlier value.
            options.includeFolders.emplace_back(argv[++i]);
        } else if (argument == "-o") {
            options.output = argv[++i];
        } else if (argument == "-d") {
            options.depfile = argv[++i];
        } else if (options.list.empty() && !argument.starts_with('-')) {
            // The first argument without a leading dash is the list. A second one finds list
            // filled and is refused below, as an unknown option is.
            options.list = argument;
        } else {
            throw std::runtime_error("unexpected argument \"" + argument + "\"");
        }
    }
    if (options.output.empty() || options.list.empty()) {
        throw std::runtime_error(
            "an output and a list are needed; \"veyra-rc --help\" shows the usage");
    }
    return options;
}

// A make rule: the output depends on the list and on every file it names.
std::string DependencyRule(const Options& options, const veyra::rc::ResourceList& list)
{
    const auto escaped = [](const std::filesystem::path& path) {
        std::string text;
        for (const char c : path.string()) {
            if (c == ' ' || c == '#') {
                text.push_back('\\');
            } else if (c == '$') {
                text.push_back('$');
            }
            text.push_back(c);
        }
        return text;
    };
    std::string rule = escaped(options.output) + ": " + escaped(options.list);
    // A backslash before the line break continues the rule, which lets each file stand on a line
    // of its own.
    for (const veyra::rc::FileResource& file : list.files) {
        rule += " \\\n  " + escaped(file.file);
    }
    return rule + "\n";
}

void Write(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    // A stream that failed to open or to write stays failed, so this one test after the flush
    // covers all three steps.
    if (!out.flush()) {
        throw std::runtime_error(path.string() + ": cannot be written");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && veyra::tools::AsksForHelp(argv[1])) {
        std::cout << kUsage;
        return 0;
    }
    if (argc == 2 && veyra::tools::AsksForVersion(argv[1])) {
        std::cout << veyra::tools::VersionText("veyra-rc");
        return 0;
    }
    try {
        const Options options = ReadOptions(argc, argv);
        const veyra::rc::ResourceList list =
            veyra::rc::ReadResourceList(options.list, options.includeFolders);
        const std::vector<std::uint8_t> directory =
            veyra::rc::BuildDirectory(veyra::rc::CompileResources(list));
        // The list is read and compiled in full before the output is opened, so an exception from
        // those steps leaves an earlier output as it was.
        Write(options.output, veyra::rc::NoteSource(directory, options.list.filename().string()));
        if (!options.depfile.empty()) {
            // Written last: if this fails, the exit code is 1 although the C++ source is already
            // in place.
            Write(options.depfile, DependencyRule(options, list));
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "veyra-rc: " << error.what() << "\n";
        return 1;
    }
}
