// Writes the packaged zorbex.service at build time, from the same text `zorbex -i` writes,
// so the two cannot drift apart.
//   plandrel_unit_file <installed zorbex path> <output file>

#include <fstream>
#include <iostream>

#include "platform/systemd/service_unit.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: plandrel_unit_file <installed zorbex> <output file>\n";
        return 2;
    }
    std::ofstream out(argv[2], std::ios::trunc);
    out << plandrel::ServiceUnitText(argv[1], plandrel::ServiceUnitKind::Package);
    out.close();
    return out ? 0 : 1;
}
