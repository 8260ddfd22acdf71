/*
 * Turns the text of a registry script into a tree of roots, keys, values and deletions, or into
 * nullopt at the first error, so that a caller never gets a half-read script. The work has two
 * passes: the Tokenizer splits the whole text and expands %NAME% on the way, then the Parser walks
 * the finished token list by recursive descent. The parser therefore sees replaced text as
 * ordinary token text. Both passes only move a cursor forward, so an object of either class is
 * good for one Run. The registry itself is not touched.
 */
#include "platform/atl/RegistryScript.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace veyra::atl {
namespace {

// Quoted is kept apart from Word so that a quoted 'val' or 'Delete' is a plain name and not a
// keyword. The text stays empty for Open, Close and Equals.
struct Token {
    enum class Kind { Word, Quoted, Open, Close, Equals };
    Kind kind = Kind::Word;
    std::u16string text;
};

// Folds ASCII letters only, whatever the locale: É and é remain different.
char16_t Folded(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

// The size check comes first because std::equal takes b's length on trust.
bool SameText(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return Folded(x) == Folded(y); });
}

bool IsBlank(char16_t unit)
{
    return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n' || unit == u'\f' ||
           unit == u'\v';
}

// Keeps a view of the script and a reference to the replacements, so both must outlive it. The
// tokens it returns own their text.
class Tokenizer {
public:
    Tokenizer(std::u16string_view script, const Replacements& replacements)
        : script_(script), replacements_(replacements)
    {
    }

    std::optional<std::vector<Token>> Run()
    {
        std::vector<Token> tokens;
        while (true) {
            while (at_ < script_.size() && IsBlank(script_[at_])) {
                ++at_;
            }
            if (at_ == script_.size()) {
                return tokens;
            }
            // Only a quote in first place starts a quoted token: a'b is one word, while 'a'b is
            // two tokens, as the closing quote ends the first without a blank.
            std::optional<Token> token = script_[at_] == u'\'' ? Quoted() : Word();
            if (!token) {
                return std::nullopt;
            }
            tokens.push_back(std::move(*token));
        }
    }

private:
    std::optional<Token> Word()
    {
        const std::size_t start = at_;
        while (at_ < script_.size() && !IsBlank(script_[at_])) {
            ++at_;
        }
        const std::u16string_view raw = script_.substr(start, at_ - start);
        Token token;
        // The kind is settled on the raw text, before expansion, so a replacement whose text is
        // "{" gives a word and cannot open a body.
        if (raw == u"{" || raw == u"}" || raw == u"=") {
            token.kind = raw == u"{" ? Token::Kind::Open
                                     : (raw == u"}" ? Token::Kind::Close : Token::Kind::Equals);
            return token;
        }
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != u'%') {
                token.text.push_back(raw[i]);
            } else if (!Replace(raw, i, token.text, false)) {
                return std::nullopt;
            }
        }
        return token;
    }

    std::optional<Token> Quoted()
    {
        Token token;
        token.kind = Token::Kind::Quoted;
        ++at_;
        while (at_ < script_.size()) {
            const char16_t unit = script_[at_];
            if (unit == u'\'') {
                // Looks one unit ahead to tell a doubled quote from the end of the token: 'it''s'
                // gives it's.
                if (at_ + 1 < script_.size() && script_[at_ + 1] == u'\'') {
                    token.text.push_back(u'\'');
                    at_ += 2;
                    continue;
                }
                ++at_;
                return token;
            }
            if (unit == u'%') {
                if (!Replace(script_, at_, token.text, true)) {
                    return std::nullopt;
                }
            } else {
                token.text.push_back(unit);
            }
            ++at_;
        }
        return std::nullopt;  // no closing quote
    }

    // Expands the replacement starting at text[at] ('%') and leaves `at` on
    // its closing '%'.
    bool Replace(std::u16string_view text, std::size_t& at, std::u16string& out, bool quoted) const
    {
        const std::size_t close = text.find(u'%', at + 1);
        if (close == std::u16string_view::npos) {
            return false;
        }
        const std::u16string_view name = text.substr(at + 1, close - at - 1);
        at = close;
        if (name.empty()) {
            out.push_back(u'%');
            return true;
        }
        const auto found = std::find_if(
            replacements_.begin(), replacements_.end(),
            [&](const auto& replacement) { return SameText(replacement.first, name); });
        // A quote inside the name means that the closing '%' was found beyond the token's own end:
        // in 'a%' 'b%' the name would be "' 'b". That fails even if a replacement has such a name.
        if (found == replacements_.end() || (quoted && name.find(u'\'') != name.npos)) {
            return false;
        }
        const std::u16string& replacement = found->second;
        // The replacement is copied, not scanned again, so a '%' in it stays as it is. In a quoted
        // token a''b becomes a'b and a lone quote is copied; in a bare word both quotes of a pair
        // are kept.
        for (std::size_t i = 0; i < replacement.size(); ++i) {
            out.push_back(replacement[i]);
            if (quoted && replacement[i] == u'\'' && i + 1 < replacement.size() &&
                replacement[i + 1] == u'\'') {
                ++i;
            }
        }
        return true;
    }

    std::u16string_view script_;
    const Replacements& replacements_;
    std::size_t at_ = 0;
};

struct RootName {
    std::u16string_view name;
    HKEY key;
};

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    std::optional<std::vector<ScriptRoot>> Run()
    {
        std::vector<ScriptRoot> roots;
        // A script of blanks alone has no tokens and succeeds with an empty list of roots.
        while (at_ < tokens_.size()) {
            const Token& name = tokens_[at_++];
            ScriptRoot root;
            // A quoted root name is refused like an unknown one; nullptr marks both.
            root.key = name.kind == Token::Kind::Word ? RootKey(name.text) : nullptr;
            if (root.key == nullptr || !Body(root.items)) {
                return std::nullopt;
            }
            roots.push_back(std::move(root));
        }
        return roots;
    }

private:
    static HKEY RootKey(std::u16string_view name)
    {
        const std::array<RootName, 4> roots{{
            {u"HKCR", HKEY_CLASSES_ROOT},
            {u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
            {u"HKCU", HKEY_CURRENT_USER},
            {u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        }};
        for (const RootName& root : roots) {
            if (SameText(root.name, name)) {
                return root.key;
            }
        }
        return nullptr;
    }

    // The pointers lead into tokens_, which does not change after construction, so they stay valid
    // while the cursor moves on.
    const Token* Next() { return at_ < tokens_.size() ? &tokens_[at_++] : nullptr; }

    const Token* Peek() const { return at_ < tokens_.size() ? &tokens_[at_] : nullptr; }

    bool IsKeyword(const Token* token, std::u16string_view keyword) const
    {
        return token != nullptr && token->kind == Token::Kind::Word &&
               SameText(token->text, keyword);
    }

    // "{" items "}"
    bool Body(std::vector<ScriptItem>& items)
    {
        const Token* open = Next();
        if (open == nullptr || open->kind != Token::Kind::Open) {
            return false;
        }
        while (true) {
            const Token* next = Peek();
            // The tokens ran out before the "}" of this body.
            if (next == nullptr) {
                return false;
            }
            if (next->kind == Token::Kind::Close) {
                ++at_;
                return true;
            }
            ScriptItem item;
            if (!Item(item)) {
                return false;
            }
            items.push_back(std::move(item));
        }
    }

    bool Item(ScriptItem& item)
    {
        // Delete takes a name and nothing more: a "{" after it is read as the start of the next
        // item, where Name refuses it.
        if (IsKeyword(Peek(), u"Delete")) {
            ++at_;
            item.kind = ScriptItem::Kind::Delete;
            return Name(item, true);
        }
        if (IsKeyword(Peek(), u"NoRemove")) {
            ++at_;
            item.removal = ScriptItem::Removal::NoRemove;
        } else if (IsKeyword(Peek(), u"ForceRemove")) {
            ++at_;
            item.removal = ScriptItem::Removal::ForceRemove;
        }
        if (IsKeyword(Peek(), u"val")) {
            ++at_;
            item.kind = ScriptItem::Kind::Value;
            // A value may be marked NoRemove but not ForceRemove. Its "=" and data are required,
            // unlike those of a key.
            if (item.removal == ScriptItem::Removal::ForceRemove || !Name(item, false)) {
                return false;
            }
            const Token* equals = Next();
            return equals != nullptr && equals->kind == Token::Kind::Equals && Value(item);
        }
        if (!Name(item, true)) {
            return false;
        }
        const Token* next = Peek();
        if (next != nullptr && next->kind == Token::Kind::Equals) {
            ++at_;
            if (!Value(item)) {
                return false;
            }
            // Value has moved the cursor, so the token that may open the body must be fetched
            // again.
            next = Peek();
        }
        if (next != nullptr && next->kind == Token::Kind::Open) {
            return Body(item.children);
        }
        // A name alone is a complete item: a key with neither default value nor children.
        return true;
    }

    // A key name is one level of the path, so a "\" in it is refused; a value name may hold one.
    // As no name may be empty, a key's default value can be given only by the "=" after the key.
    bool Name(ScriptItem& item, bool isKey)
    {
        const Token* name = Next();
        if (name == nullptr ||
            (name->kind != Token::Kind::Word && name->kind != Token::Kind::Quoted) ||
            name->text.empty() || (isKey && name->text.find(u'\\') != std::u16string::npos)) {
            return false;
        }
        item.name = name->text;
        return true;
    }

    bool Value(ScriptItem& item)
    {
        const Token* kind = Next();
        const Token* data = Next();
        // The data may be quoted for either type, so d '0x10' is 16, and s '' is a valid empty
        // string.
        if (kind == nullptr || data == nullptr ||
            (data->kind != Token::Kind::Word && data->kind != Token::Kind::Quoted)) {
            return false;
        }
        ScriptValue value;
        if (IsKeyword(kind, u"s")) {
            value.type = REG_SZ;
            value.text = data->text;
        } else if (IsKeyword(kind, u"d")) {
            const std::optional<DWORD> number = Number(data->text);
            if (!number) {
                return false;
            }
            value.type = REG_DWORD;
            value.number = *number;
        } else {
            return false;
        }
        item.value = std::move(value);
        return true;
    }

    static std::optional<DWORD> Number(std::u16string_view text)
    {
        std::uint32_t base = 10;
        // Needs a digit after the prefix: a bare "0x" is read as decimal and fails at the x.
        if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
            base = 16;
            text.remove_prefix(2);
        }
        if (text.empty()) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (const char16_t unit : text) {
            std::uint32_t digit = 0;
            if (unit >= u'0' && unit <= u'9') {
                digit = static_cast<std::uint32_t>(unit - u'0');
            } else if (base == 16 && Folded(unit) >= u'a' && Folded(unit) <= u'f') {
                digit = static_cast<std::uint32_t>(Folded(unit) - u'a' + 10);
            } else {
                return std::nullopt;
            }
            value = value * base + digit;
            // Checked after each digit, so the 64-bit value cannot wrap. 4294967295 passes;
            // 4294967296 arrives as 429496729 * 10 + 6 and fails.
            if (value > 0xFFFFFFFFu) {
                return std::nullopt;
            }
        }
        return static_cast<DWORD>(value);
    }

    std::vector<Token> tokens_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<std::vector<ScriptRoot>> ParseRegistryScript(std::u16string_view script,
                                                           const Replacements& replacements)
{
    std::optional<std::vector<Token>> tokens = Tokenizer(script, replacements).Run();
    if (!tokens) {
        return std::nullopt;
    }
    return Parser(std::move(*tokens)).Run();
}

}  // namespace veyra::atl
