// A task program for the control benchmark: appends the moment of its exec (CLOCK_REALTIME,
// nanoseconds) to the file named by its argument.
#include <cstdio>
#include <ctime>

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::FILE* out = std::fopen(argv[1], "a");
    if (!out) return 1;
    std::fprintf(out, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    return std::fclose(out) == 0 ? 0 : 1;
}
