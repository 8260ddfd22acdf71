#pragma once
// The settings record as the JSON text the companion applications exchange.

#include "veyra/DmftSettings.h"

#include <string>

// Writes every row of the record as the JSON library's default stream writer
// lays it out (tab indents, sorted members, LF between lines, none at the end),
// replacing what json held.
void packSettings(const DmftSettings& settings, std::string& json);

// Reads the nine Status fields from UTF-8 JSON text. False, with an error
// record and settings untouched, when the text is not JSON, nests deeper than
// the reader allows, or holds a value that cannot be read where a row needs it.
bool unpackSettings(const std::string& json, DmftSettings& settings);
