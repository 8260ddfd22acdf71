#pragma once
// One debug record that describes a media type, for the steps of type negotiation.

#include "platform/mf/MediaType.h"

// Writes the name of one of the five video subtypes the transform handles, else the GUID as
// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (upper case, no braces); the rest is zeroed.
void get_guid_name(char (&buffer)[128], const GUID& guid);

// Logs "<prefix>:: subtype=[...] W=[...] H=[...] FPS=[...]" for a video type, else
// "<prefix>:: mayjortype=[...] subtype=[...]". Reads nothing unless debug records are logged.
void printlog_mediatype(const char* prefix, IMFMediaType* mediaType);
