/*
 * Parses the list line by line into file and string resources, and throws at the first bad line.
 * Tokens splits a line and keeps whether a word was quoted, since keywords and names must be bare
 * while file names and string texts must be quoted. LANGUAGE changes the state carried to later
 * lines, STRING stores its text directly, and other resource lines go through IdentifierOf, TypeOf
 * and Find. Files are located here but not read.
 */
#include "tools/rc/ResourceList.h"

#include <charconv>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace veyra::rc {
namespace {

struct Token {
    std::string text;
    // Set even for an empty pair of quotes, which still counts as a token.
    bool quoted = false;
};

std::vector<Token> Tokens(const std::string& line, const std::string& where)
{
    std::vector<Token> tokens;
    std::size_t at = 0;
    while (true) {
        // A carriage return counts as a space, so lists with CRLF line ends parse alike.
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) {
            ++at;
        }
        // A '#' starts a comment only where a token could begin: a#b stays one word, and a '#'
        // inside quotes is text.
        if (at == line.size() || line[at] == '#') {
            return tokens;
        }
        Token token;
        if (line[at] == '"') {
            token.quoted = true;
            for (++at;; ++at) {
                if (at == line.size()) {
                    throw std::runtime_error(where + ": text without its closing quote");
                }
                if (line[at] == '"') {
                    // A doubled quote stands for one and does not end the text: "a""b" is the
                    // single token a"b.
                    if (at + 1 < line.size() && line[at + 1] == '"') {
                        token.text.push_back('"');
                        ++at;
                        continue;
                    }
                    ++at;
                    break;
                }
                token.text.push_back(line[at]);
            }
        } else {
            while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') {
                token.text.push_back(line[at++]);
            }
        }
        tokens.push_back(std::move(token));
    }
}

// Accepts decimal digits that fill the whole text; signs, spaces, a 0x prefix and values above
// 65535 give nullopt. String ids pass a smallest of 0, which resource numbers do not allow.
std::optional<std::uint16_t> Number(const std::string& text, unsigned smallest = 1)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        value < smallest || value > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

Identifier IdentifierOf(const Token& token, const std::string& where)
{
    if (token.quoted || token.text.empty()) {
        throw std::runtime_error(where + ": a name or number is expected");
    }
    if (const auto number = Number(token.text)) {
        return *number;
    }
    // Without this, 0 or 70000 would fall through and become a name.
    if (token.text[0] >= '0' && token.text[0] <= '9') {
        throw std::runtime_error(where + ": \"" + token.text + "\" is no number from 1 to 65535");
    }
    std::string name = token.text;
    // Folds ASCII letters only, so script and SCRIPT are the same name; other bytes stay as they
    // are.
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return name;
}

Identifier TypeOf(const Token& token, const std::string& where)
{
    // Names arrive in capitals, so "version" matches too. Names outside the four below, such as
    // REGISTRY, are kept as names.
    Identifier type = IdentifierOf(token, where);
    if (const auto* name = std::get_if<std::string>(&type)) {
        if (*name == "MANIFEST") {
            return kTypeManifest;
        }
        if (*name == "RCDATA") {
            return kTypeRcData;
        }
        if (*name == "STRING") {
            return kTypeString;
        }
        if (*name == "VERSION") {
            return kTypeVersion;
        }
    }
    return type;
}

// An absolute path is tried as it stands and nowhere else. A relative one is tried beside the list
// first, so a file there hides one of the same name in an include folder.
std::filesystem::path Find(const std::string& file, const std::filesystem::path& listFolder,
                           const std::vector<std::filesystem::path>& includeFolders,
                           const std::string& where)
{
    const std::filesystem::path relative(file);
    if (relative.is_absolute()) {
        if (std::filesystem::is_regular_file(relative)) {
            return relative;
        }
    } else {
        if (std::filesystem::is_regular_file(listFolder / relative)) {
            return listFolder / relative;
        }
        for (const std::filesystem::path& folder : includeFolders) {
            if (std::filesystem::is_regular_file(folder / relative)) {
                return folder / relative;
            }
        }
    }
    throw std::runtime_error(where + ": file \"" + file + "\" not found");
}

}  // namespace

ResourceList ReadResourceList(const std::filesystem::path& list,
                              const std::vector<std::filesystem::path>& includeFolders)
{
    std::ifstream in(list);
    if (!in) {
        throw std::runtime_error(list.string() + ": cannot be read");
    }
    ResourceList resources;
    std::uint16_t language = 1033;
    std::string line;
    // The counter advances over blank and comment lines too, since "continue" still runs the
    // increment.
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        const std::string where = list.string() + ":" + std::to_string(number);
        const std::vector<Token> tokens = Tokens(line, where);
        if (tokens.empty()) {
            continue;
        }
        if (!tokens[0].quoted && tokens[0].text == "LANGUAGE") {
            const auto value = tokens.size() == 2 ? Number(tokens[1].text) : std::nullopt;
            if (!value) {
                throw std::runtime_error(where + ": LANGUAGE takes a number from 1 to 65535");
            }
            // Resources already stored keep the language they were read with.
            language = *value;
            continue;
        }
        // Checked before STRING because both forms need three tokens, the last one quoted.
        if (tokens.size() != 3 || !tokens[2].quoted) {
            throw std::runtime_error(where + ": a resource line is NAME TYPE \"FILE\"");
        }
        if (!tokens[0].quoted && tokens[0].text == "STRING") {
            const auto id = tokens[1].quoted ? std::nullopt : Number(tokens[1].text, 0);
            if (!id) {
                throw std::runtime_error(where + ": STRING takes a number from 0 to 65535");
            }
            resources.strings.push_back(StringResource{*id, language, tokens[2].text});
            continue;
        }
        FileResource resource;
        resource.name = IdentifierOf(tokens[0], where);
        resource.type = TypeOf(tokens[1], where);
        resource.language = language;
        resource.file = Find(tokens[2].text, list.parent_path(), includeFolders, where);
        // Compares the mapped type, so VERSION and 16 both mark a description to be built rather
        // than copied.
        resource.isVersionDescription = resource.type == Identifier(kTypeVersion);
        if (resource.type == Identifier(kTypeString)) {
            throw std::runtime_error(where + ": strings are given as STRING ID \"TEXT\"");
        }
        resources.files.push_back(std::move(resource));
    }
    return resources;
}

}  // namespace veyra::rc
