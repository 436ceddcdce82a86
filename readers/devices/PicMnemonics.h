#pragma once

#include <array>
#include <string_view>

// Instruction mnemonics of the 8-bit PIC cores: the PIC10/12/16 base set and the PIC18 set.
extern const std::array<std::string_view, 35> Pic16Mnemonics;
extern const std::array<std::string_view, 77> Pic18Mnemonics;
