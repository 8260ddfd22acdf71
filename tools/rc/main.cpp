// veyra-rc: compiles a module's resource list into the C++ source that embeds
// its resources in the module.
//
//   veyra-rc [-I FOLDER]... -o OUTPUT.cpp [-d DEPFILE] LIST

#include "tools/rc/ResourceImage.h"
#include "tools/rc/ResourceList.h"

#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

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
        if (takesValue && i + 1 == argc) {
            throw std::runtime_error(argument + " takes a value");
        }
        if (argument == "-I") {
            options.includeFolders.emplace_back(argv[++i]);
        } else if (argument == "-o") {
            options.output = argv[++i];
        } else if (argument == "-d") {
            options.depfile = argv[++i];
        } else if (options.list.empty() && !argument.starts_with('-')) {
            options.list = argument;
        } else {
            throw std::runtime_error("unexpected argument \"" + argument + "\"");
        }
    }
    if (options.output.empty() || options.list.empty()) {
        throw std::runtime_error("usage: veyra-rc [-I FOLDER]... -o OUTPUT.cpp [-d DEPFILE] LIST");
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
    for (const veyra::rc::FileResource& file : list.files) {
        rule += " \\\n  " + escaped(file.file);
    }
    return rule + "\n";
}

void Write(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush()) {
        throw std::runtime_error(path.string() + ": cannot be written");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        const Options options = ReadOptions(argc, argv);
        const veyra::rc::ResourceList list =
            veyra::rc::ReadResourceList(options.list, options.includeFolders);
        const std::vector<std::uint8_t> directory =
            veyra::rc::BuildDirectory(veyra::rc::CompileResources(list));
        Write(options.output, veyra::rc::NoteSource(directory, options.list.filename().string()));
        if (!options.depfile.empty()) {
            Write(options.depfile, DependencyRule(options, list));
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "veyra-rc: " << error.what() << "\n";
        return 1;
    }
}
