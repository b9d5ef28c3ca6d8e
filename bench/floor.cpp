// The benchmark's floor: a process that only starts and writes one table's
// worth of bytes (130560) to the file named on its command line.
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 1;
    static unsigned char table[130560];
    FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) return 2;
    const bool written = std::fwrite(table, 1, sizeof table, file) == sizeof table;
    return std::fclose(file) == 0 && written ? 0 : 3;
}
