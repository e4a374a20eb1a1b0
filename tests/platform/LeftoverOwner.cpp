// A process that owns temporaries, for the leftover tests. Its record goes in the folder
// argv[1]; it makes a temporary beside argv[2] and its first composed picture in the folder
// argv[3]. It then writes the two files' names on a line each and waits until its input ends (or
// it is killed). Called as "--clean FOLDER [DESCRIPTORS]", it is a start's clean-up over the
// records in FOLDER instead, allowed to open DESCRIPTORS files at once when given, and ends with
// the number of files removed (at most 100) as its status.
#include "Leftovers.h"
#include "Paths.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>
#include <sys/resource.h>

int main(int argc, char** argv) {
    if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--clean") {
        if (argc == 4) {
            const rlimit descriptors{std::stoul(argv[3]), std::stoul(argv[3])};
            if (::setrlimit(RLIMIT_NOFILE, &descriptors) != 0) return 102;
        }
        talo::SetOwnerRecordFolder(argv[2]);
        return std::min(talo::RemoveLeftovers(), 100);
    }
    if (argc != 4) return 101;
    talo::SetOwnerRecordFolder(argv[1]);
    const std::string beside = talo::CreateTemporaryBeside(argv[2]);
    talo::RecordComposedPictures(argv[3]);
    const std::string picture = std::string(argv[3]) + "/" + talo::ComposedPictureName(0);
    std::ofstream(picture) << "picture";
    std::cout << beside << '\n' << picture << std::endl;
    std::string line;
    std::getline(std::cin, line);
    return 0;
}
