// A task program for the lateness budget: appends the wall-clock time it was started at
// (seconds and nanoseconds since the epoch) to the file named by its argument.
#include <cstdio>
#include <ctime>

int main(int argc, char** argv) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (argc < 2) return 2;
    std::FILE* out = std::fopen(argv[1], "a");
    if (!out) return 1;
    std::fprintf(out, "%lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
    return std::fclose(out) == 0 ? 0 : 1;
}
