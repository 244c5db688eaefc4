// Started by zorbex as a task's program: appends "<name> <wall-clock seconds>" to a file,
// so the moment a start reached the program is measured without a shell or date(1).
#include <cstdio>
#include <ctime>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::FILE* out = std::fopen(argv[2], "a");
    if (!out) return 1;
    std::fprintf(out, "%s %lld.%09ld\n", argv[1], static_cast<long long>(now.tv_sec), now.tv_nsec);
    return std::fclose(out) == 0 ? 0 : 1;
}
