// Cloud answers packed the way the cloud packs them, for targets that want to reach the inner
// text behind the encryption and compression.
#pragma once

#include <cstdint>
#include <string>

enum class Length { kExact, kFromInput, kOneLess, kOneMore, kZero, kAbsent };

struct Packing {
  bool compressed = false;
  bool plain = false;
  Length length = Length::kExact;
  int32_t lengthFromInput = 0;
};

// The announced-length choice for three bits of input.
Length LengthChoice(uint8_t bits);

// The answer text (code "0") whose content is `inner`, compressed and encrypted under the fuzz
// collection key as `packing` says.
std::string PackedAnswer(const std::string& inner, const Packing& packing);

// True when the announced length lets the codec give back `inner` whole.
bool LengthFits(const Packing& packing, const std::string& inner);
