#include <cstdio>

int main() {
    std::puts("zorbex 1.0.0");
    return 0;
}
