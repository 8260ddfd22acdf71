#include "diagnostics/FunctionName.h"

namespace veyra {

namespace {

constexpr std::string_view kOperator = "operator";
constexpr std::string_view kOperatorSymbols = "+-*/%^&|~!=<>,[]";

bool IsIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool StartsOperatorKeyword(std::string_view text, std::size_t at)
{
    const std::size_t end = at + kOperator.size();
    return text.substr(at).starts_with(kOperator) && (at == 0 || !IsIdentifierChar(text[at - 1])) &&
           (end == text.size() || !IsIdentifierChar(text[end]));
}

// Position just past the ')' that closes the '(' at `open`.
std::size_t SkipParameters(std::string_view text, std::size_t open)
{
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '(') {
            ++depth;
        } else if (text[i] == ')' && --depth == 0) {
            return i + 1;
        }
    }
    return text.size();
}

// Position just past the '>' that closes the '<' at `open`; angle brackets inside
// parentheses (a function type, a lambda's parameters) do not count.
std::size_t SkipAngles(std::string_view text, std::size_t open)
{
    int angles = 0;
    int parentheses = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(') {
            ++parentheses;
        } else if (c == ')') {
            --parentheses;
        } else if (parentheses == 0 && c == '<') {
            ++angles;
        } else if (parentheses == 0 && c == '>' && --angles == 0) {
            return i + 1;
        }
    }
    return text.size();
}

// Appends "operator<token>" for the operator that starts at `at`; returns the position of
// its parameter list. A conversion or allocation operator ("operator int", "operator new")
// keeps its blank, which must not be taken for the end of a return type.
std::size_t ReadOperator(std::string_view text, std::size_t at, std::string& name)
{
    std::size_t i = at + kOperator.size();
    name += kOperator;
    if (text.substr(i).starts_with("()")) {
        name += "()";
        return i + 2;
    }
    if (i < text.size() && kOperatorSymbols.find(text[i]) != std::string_view::npos) {
        while (i < text.size() && kOperatorSymbols.find(text[i]) != std::string_view::npos) {
            name += text[i++];
        }
        return i;
    }
    // A named operator runs to the parameter list; a conversion type may carry template
    // arguments with parentheses of their own.
    std::size_t end = i;
    while (end < text.size() && text[end] != '(') {
        end = text[end] == '<' ? SkipAngles(text, end) : end + 1;
    }
    name += text.substr(i, end - i);
    return end;
}

}  // namespace

std::string QualifiedFunctionName(std::string_view prettyFunction)
{
    std::string_view text = prettyFunction;
    if (const std::size_t with = text.find(" [with "); with != std::string_view::npos) {
        text = text.substr(0, with);
    }

    std::string name;
    // Between a parameter list and the "::" of a local scope (or the end) stand only
    // qualifiers such as "const", "volatile" or "&".
    bool afterParameters = false;
    // The name read so far ends in a function, so a lambda in it stands for that function.
    bool inFunction = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (afterParameters) {
            if (text.substr(i).starts_with("::")) {
                name += "::";
                afterParameters = false;
                i += 2;
            } else {
                ++i;
            }
        } else if (StartsOperatorKeyword(text, i)) {
            i = ReadOperator(text, i, name);
        } else if (c == '<') {
            const std::size_t end = SkipAngles(text, i);
            if (text.substr(i).starts_with("<lambda")) {
                if (inFunction && name.ends_with("::")) {
                    name.resize(name.size() - 2);
                } else {
                    name += "<lambda>";
                }
                inFunction = true;
            }
            i = end;
        } else if (c == '(') {
            i = SkipParameters(text, i);
            afterParameters = true;
            inFunction = true;
        } else if (c == ' ') {
            // Outside brackets a blank ends a specifier or the return type.
            name.clear();
            inFunction = false;
            ++i;
        } else {
            name += c;
            ++i;
        }
    }
    return name.empty() ? std::string(prettyFunction) : name;
}

}  // namespace veyra
