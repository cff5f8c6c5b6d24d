/*
 * Declares both routines noinline, so calls to them stay real calls when optimised.
 */
#pragma once

namespace fixture {

struct Widget {
    int state = 0;
    [[gnu::noinline]] int Turn(int by);
};

[[gnu::noinline]] int
a_routine_whose_name_is_long_enough_to_be_cut_in_the_map_at_ninety_nine_characters_whatever_follows(
    int n);

} // namespace fixture
