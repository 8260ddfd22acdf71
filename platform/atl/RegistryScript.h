#pragma once
// The registry-script language of the registrar: root keys, each with a body
// of keys, values and deletions.
//
//   HKCR
//   {
//       NoRemove CLSID
//       {
//           ForceRemove {...} = s 'Mft0 Class'
//           {
//               InprocServer32 = s '%MODULE%'
//               {
//                   val ThreadingModel = s 'Both'
//               }
//           }
//       }
//       Delete OldKey
//   }
//
// Tokens are separated by blanks; "{", "}" and "=" count as such only when
// they stand alone, so that {GUID} is a name. A token in single quotes may hold
// blanks, and '' in it is one quote. %NAME% in any token is replaced by the
// text of the replacement NAME (names compare without regard to case; a quote
// doubled in that text is one quote, and the text cannot end the token); %% is
// one %. Keywords (root names, NoRemove, ForceRemove, val, Delete, s, d) are
// unquoted and compare without regard to case. Values are strings (s) or
// 32-bit numbers (d, decimal or 0x-hexadecimal). The roots are
// HKEY_CLASSES_ROOT (HKCR) and HKEY_CURRENT_USER (HKCU), the hives the
// registry has.

#include "platform/com/WinTypes.h"
#include "platform/registry/Registry.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veyra::atl {

struct ScriptValue {
    DWORD type = REG_SZ;  // REG_SZ or REG_DWORD
    std::u16string text;
    DWORD number = 0;
};

struct ScriptItem {
    enum class Kind {
        Key,     // a key, created on registration
        Value,   // "val": a named value of the enclosing key
        Delete,  // "Delete": a key removed on registration
    };
    // What unregistration does with a key or value: removes it (a key only
    // once nothing the script does not know is left below it), leaves it
    // (NoRemove), or removes it with all it holds (ForceRemove, which also
    // removes a key before registration writes it again).
    enum class Removal { Default, NoRemove, ForceRemove };

    Kind kind = Kind::Key;
    Removal removal = Removal::Default;
    std::u16string name;
    std::optional<ScriptValue> value;  // a key's default value, or the value of "val"
    std::vector<ScriptItem> children;
};

struct ScriptRoot {
    HKEY key = nullptr;
    std::vector<ScriptItem> items;
};

using Replacements = std::vector<std::pair<std::u16string, std::u16string>>;

// nullopt for a script that does not follow the language, names a root the
// registry does not have, a key name with "\", an empty name, an unknown
// replacement or a number that does not fit.
std::optional<std::vector<ScriptRoot>> ParseRegistryScript(std::u16string_view script,
                                                           const Replacements& replacements);

}  // namespace veyra::atl
