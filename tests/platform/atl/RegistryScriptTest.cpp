/*
 * Checks ParseRegistryScript by turning its result back into one line of text and comparing that
 * with the expected line. Parsed calls the parser and writes the roots; Describe writes one item
 * and calls itself for the children, so nesting, order, removal flags and value types all show in
 * the string. A refused script gives nullopt, which keeps it apart from an empty script, whose
 * text is empty.
 */
#include "platform/atl/RegistryScript.h"
#include "platform/text/Utf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using veyra::atl::ParseRegistryScript;
using veyra::atl::Replacements;
using veyra::atl::ScriptItem;
using veyra::atl::ScriptRoot;

std::string Narrow(const std::u16string& text)
{
    return veyra::platform::Utf16ToUtf8(text);
}

// A parsed script in one line: "HKCR{NoRemove CLSID{val A=s'x' B=d7 Delete C}}".
std::string Describe(const ScriptItem& item)
{
    std::string text;
    // An item without a removal flag adds no word here, and a plain key adds none below, so a bare
    // name in the output means an ordinary key.
    if (item.removal == ScriptItem::Removal::NoRemove) {
        text += "NoRemove ";
    } else if (item.removal == ScriptItem::Removal::ForceRemove) {
        text += "ForceRemove ";
    }
    if (item.kind == ScriptItem::Kind::Value) {
        text += "val ";
    } else if (item.kind == ScriptItem::Kind::Delete) {
        text += "Delete ";
    }
    text += Narrow(item.name);
    if (item.value) {
        // Numbers are printed in decimal however the script wrote them: 0xFFFFFFFF shows as
        // d4294967295. Quotes inside text are not doubled again, so 'it''s' shows as s'it's'.
        text += item.value->type == REG_DWORD ? "=d" + std::to_string(item.value->number)
                                              : "=s'" + Narrow(item.value->text) + "'";
    }
    // An item with an empty block prints the same as one with no block, whereas a root always gets
    // its braces.
    if (!item.children.empty()) {
        text += "{";
        for (std::size_t i = 0; i < item.children.size(); ++i) {
            text += (i == 0 ? "" : " ") + Describe(item.children[i]);
        }
        text += "}";
    }
    return text;
}

std::optional<std::string> Parsed(const std::u16string& script,
                                  const Replacements& replacements = {})
{
    const auto roots = ParseRegistryScript(script, replacements);
    if (!roots) {
        return std::nullopt;
    }
    std::string text;
    for (const ScriptRoot& root : *roots) {
        // Two roots are told apart: HKEY_CLASSES_ROOT, and anything else, which is written as
        // HKCU.
        text += root.key == HKEY_CLASSES_ROOT ? "HKCR{" : "HKCU{";
        for (std::size_t i = 0; i < root.items.size(); ++i) {
            text += (i == 0 ? "" : " ") + Describe(root.items[i]);
        }
        text += "}";
    }
    return text;
}

TEST(RegistryScript, ParsesTheClassScript)
{
    // The braces around the class id belong to a bare token and so to the key's name. A brace that
    // stands alone opens or closes a block.
    const std::u16string script =
        uR"(HKCR
{
	NoRemove CLSID
	{
		ForceRemove {9F46D504-F8DF-42AB-B534-142B001BD6EE} = s 'Mft0 Class'
		{
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Both'
			}
			TypeLib = s '{C7474C0E-5506-43F4-B2B3-97BFEF29FE38}'
		}
	}
}
)";
    // The script asks for MODULE and the table has Module, so the lookup must ignore case. The
    // doubled quote of the replacement comes out single.
    EXPECT_EQ(Parsed(script, {{u"Module", u"C:\\A''s\\Veyra.dll"}}),
              "HKCR{NoRemove CLSID{ForceRemove {9F46D504-F8DF-42AB-B534-142B001BD6EE}=s'Mft0 "
              "Class'{InprocServer32=s'C:\\A's\\Veyra.dll'{val ThreadingModel=s'Both'} "
              "TypeLib=s'{C7474C0E-5506-43F4-B2B3-97BFEF29FE38}'}}}");
}

TEST(RegistryScript, ParsesEveryForm)
{
    struct Case {
        std::u16string script;
        std::string parsed;
    };
    // An empty script is valid and has no roots. Root names, flags and type letters are taken in
    // either case, and the same root may appear twice. Quoting turns a keyword or a brace into a
    // plain name, as with 'val' and '{', and %% yields one percent sign in quoted and bare tokens
    // alike.
    const Case cases[] = {
        {u"", ""},
        {u"HKCR\n{\n}\n", "HKCR{}"},
        {u"hkey_classes_root { } HKEY_CURRENT_USER { } hkcu { }", "HKCR{}HKCU{}HKCU{}"},
        {u"HKCU { Software { val Count = d 42 val Mask = d 0xFFFFFFFF } }",
         "HKCU{Software{val Count=d42 val Mask=d4294967295}}"},
        {u"HKCU { noremove A { FORCEREMOVE B } delete C VAL D = S 'e' }",
         "HKCU{NoRemove A{ForceRemove B} Delete C val D=s'e'}"},
        {u"HKCU { NoRemove val Kept = s 'x' }", "HKCU{NoRemove val Kept=s'x'}"},
        {u"HKCU { 'two words' = s 'it''s' 'val' }", "HKCU{two words=s'it's' val}"},
        {u"HKCU { A = s unquoted }", "HKCU{A=s'unquoted'}"},
        {u"HKCU { '{' = s '}' }", "HKCU{{=s'}'}"},
        {u"HKCU\t{\r\n\tA\r\n}", "HKCU{A}"},
        {u"HKCU { A = s '100%%' B%%C }", "HKCU{A=s'100%' B%C}"},
    };
    for (const Case& c : cases) {
        // The expected text is streamed so that a failure names its row.
        EXPECT_EQ(Parsed(c.script), c.parsed) << c.parsed;
    }
}

TEST(RegistryScript, ReplacementsMatchWithoutRegardToCase)
{
    // A doubled quote in a replacement becomes one, while the single quote in Lone is kept as it
    // is. Spaced holds a blank to show that a bare token stays whole after replacement.
    const Replacements replacements{{u"APPID", u"{F9ED475B-DC47-458A-A138-55D7E8A57AF0}"},
                                    {u"Module", u"C:\\It''s here\\x.dll"},
                                    {u"Lone", u"a'b"},
                                    {u"Spaced", u"a b"}};
    struct Case {
        std::u16string script;
        std::string parsed;
    };
    const Case cases[] = {
        {u"HKCR { AppID { %appid% } }", "HKCR{AppID{{F9ED475B-DC47-458A-A138-55D7E8A57AF0}}}"},
        {u"HKCR { A = s '%MODULE%' }", "HKCR{A=s'C:\\It's here\\x.dll'}"},
        {u"HKCR { A = s 'at %Module%, twice: %module%' }",
         "HKCR{A=s'at C:\\It's here\\x.dll, twice: C:\\It's here\\x.dll'}"},
        // Replaced text never ends a quoted token, nor splits a bare one.
        {u"HKCR { A = s '%Lone%' }", "HKCR{A=s'a'b'}"},
        {u"HKCR { %spaced% }", "HKCR{a b}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Parsed(c.script, replacements), c.parsed) << c.parsed;
    }
}

TEST(RegistryScript, RefusesWhatItCannotParse)
{
    // Module is defined so that the rows with an unclosed %Module fail for the lack of the closing
    // percent sign, not for an unknown name.
    const Replacements replacements{{u"Module", u"x"}};
    // Each row breaks the grammar in its own way. Some are near misses of valid input: 4294967296
    // is one more than a DWORD can hold, 0x has no digits, a quoted 'HKCR' is no root, and
    // NoRemove is allowed before val where ForceRemove is not.
    for (const std::u16string script : {
             u"HKCR",
             u"HKCR {",
             u"HKCR { A",
             u"HKCR { A { }",
             u"HKCR } {",
             u"HKLM { A }",
             u"HKEY_LOCAL_MACHINE { }",
             u"'HKCR' { }",
             u"HKCR { A = s }",
             u"HKCR { A = x 'y' }",
             u"HKCR { A = d 'ten' }",
             u"HKCR { A = d 4294967296 }",
             u"HKCR { A = d 0x }",
             u"HKCR { A = s 'open }",
             u"HKCR { A = s '%Unknown%' }",
             u"HKCR { A = s '%Module }",
             u"HKCR { %Module }",
             u"HKCR { '' }",
             u"HKCR { A\\B }",
             u"HKCR { val A }",
             u"HKCR { val A = s 'x' { B } }",
             u"HKCR { ForceRemove val A = s 'x' }",
             u"HKCR { Delete }",
             u"HKCR { = s 'x' }",
             u"HKCR { A } HKCR",
         }) {
        EXPECT_EQ(Parsed(script, replacements), std::nullopt) << Narrow(script);
    }
}

}  // namespace
