#pragma once
// Decimal numbers padded with zeros, as printf's "%0*d" writes them, without printf's cost:
// listing 10,000 tasks writes some 100,000 of them.

#include <string>

namespace plandrel {

void AppendPaddedNumber(std::string& out, long value, int width);

}  // namespace plandrel
