// vgplant check PLANT.PLT: runs the loader and its validation; prints what
// is wrong with the loader's code. Exit status 0 only for a valid file. A
// species source given by mistake is named as such.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "server/plant_file.h"
#include "tools/vgplant/arguments.h"
#include "tools/vgplant/commands.h"

namespace {

// A text file that opens with '{' (after blanks or a comment): a species
// source, which a plant file never is (it opens with binary header fields).
bool LooksLikeSpeciesSource(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    char head[256];
    size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    for (size_t i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(head[i]);
        if (std::isspace(c)) continue;
        if (c == '/' && i + 1 < n && (head[i + 1] == '/' || head[i + 1] == '*')) return true;
        return c == '{';
    }
    return false;
}

}  // namespace

int vg::CmdCheck(int argc, char** argv) {
    if (argc < 1) {
        std::fprintf(stderr, "usage: vgplant check PLANT.PLT...\n");
        return 2;
    }
    int status = 0;
    for (int i = 0; i < argc; i++) {
        // The server takes the path whole from its command line, and no longer.
        const size_t length = std::strlen(argv[i]);
        if (length > kLongestPlantPath) {
            std::printf("%s: the path is %zu characters long; the server takes at most %zu\n", argv[i], length,
                        kLongestPlantPath);
            status = 1;
            continue;
        }
        const std::string problem = InputFileProblem(argv[i]);
        if (!problem.empty()) {
            std::printf("%s: %s\n", argv[i], problem.c_str());
            status = 1;
            continue;
        }
        if (LooksLikeSpeciesSource(argv[i])) {
            std::printf("%s: a species source, not a plant file; compile it first: vgplant compile %s -o NAME.PLT\n",
                        argv[i], argv[i]);
            status = 1;
            continue;
        }
        Plant plant;
        std::string reason;
        int code = LoadPlantFile(argv[i], plant, &reason);
        if (code == 0) {
            std::printf("%s: valid, %u element records, %u bytes of tables\n", argv[i], ElementCount(plant),
                        unsigned(plant.header.size() - PlantHeader::kFixedSize));
        } else {
            std::printf("%s: error code %d: %s\n", argv[i], code, reason.c_str());
            status = 1;
        }
    }
    return status;
}
