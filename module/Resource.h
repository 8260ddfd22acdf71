#pragma once
// The resource ids of Veyra.dll (resources/Veyra.resources holds the resources).

constexpr unsigned IDS_PROJNAME = 100;
constexpr unsigned IDR_VEYRA = 101;
constexpr unsigned IDR_MFT0 = 106;
