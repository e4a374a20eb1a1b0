// A process that owns temporaries, for the leftover tests. Its record goes in the folder
// argv[1]; it makes a temporary beside argv[2], notes the names beginning with argv[4] in the
// folder argv[3] and makes one of them. It then writes the temporary's name on a line and waits
// until its input ends (or it is killed).
#include "Leftovers.h"
#include "Paths.h"

#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    talo::SetOwnerRecordFolder(argv[1]);
    const std::string beside = talo::CreateTemporaryBeside(argv[2]);
    talo::RecordTemporaryNames(argv[3], argv[4]);
    std::ofstream(std::string(argv[3]) + "/" + argv[4] + "0.bmp") << "picture";
    std::cout << beside << std::endl;
    std::string line;
    std::getline(std::cin, line);
    return 0;
}
