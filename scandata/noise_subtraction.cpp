#include "scandata/noise_subtraction.h"

std::vector<std::string> asNoiseSubtractionCalls;

void SubtractAllNoiseFromData() { asNoiseSubtractionCalls.emplace_back("SubtractAllNoiseFromData"); }

void RestoreTINoiseToData() { asNoiseSubtractionCalls.emplace_back("RestoreTINoiseToData"); }
