#include <cstdio>

int main() {
    std::puts("quenrow 1.0.0");
    return 0;
}
