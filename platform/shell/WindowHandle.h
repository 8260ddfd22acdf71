#pragma once
// Window handles, which the shell functions take as an owner and never use here.

using HWND = struct HWND__*;
