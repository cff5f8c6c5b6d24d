// A small Windows program for mapgen's tests, built by the cross compiler:
// routines of several kinds in two source files.
#include "FixtureUnit.h"

extern "C" [[gnu::used, gnu::noinline]] void TextStart() {
    asm volatile("");
}

// Holds a landmark in its name: the map must leave it out.
[[gnu::noinline]] int TextStartLater(int n) {
    asm volatile("");
    return n + 1;
}

namespace {
[[gnu::noinline]] int fileLocal(int n) {
    asm volatile("");
    return n * 7;
}
} // namespace

int main(int argc, char**) {
    fixture::Widget widget;
    int total = widget.Turn(argc) + fileLocal(argc) + TextStartLater(argc);
    total += fixture::
        a_routine_whose_name_is_long_enough_to_be_cut_in_the_map_at_ninety_nine_characters_whatever_follows(
            argc);
    return total;
}
