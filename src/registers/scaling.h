// A register's value between its raw content and the units its page shows, and the
// integer parts the system takes of it. The one place where these rules are written.
#pragma once

#include "registers/dataitem.h"

#include <cstdint>

// What a register reads back as: a signed 16-bit word.
constexpr int REGISTER_MIN = -32768;
constexpr int REGISTER_MAX = 32767;

// Raw content to the page's units: raw x fullScale / rawScale.
double ScaledValue(const DataItem &record, double raw);
// The page's units to raw content: display x rawScale / fullScale.
double RawValue(const DataItem &record, double display);

// The integer part, truncated toward zero (NaN gives 0; far beyond any register, held
// at +-2^62).
long long TruncatedWhole(double value);
// The same, held inside the int range.
int TruncatedInt(double value);
// The word a write sends for a value: the low 16 bits of its integer part.
uint16_t RegisterWord(double value);
