/*
 * Supplies the map with two routines of several source lines each, one of them with a very long
 * name.
 */
#include "FixtureUnit.h"

namespace fixture {

int Widget::Turn(int by) {
    state += by;
    if (state > 100)
        state = 0;
    return state;
}

int a_routine_whose_name_is_long_enough_to_be_cut_in_the_map_at_ninety_nine_characters_whatever_follows(
    int n) {
    int sum = 0;
    for (int i = 0; i < n; ++i)
        sum += i * n;
    return sum;
}

} // namespace fixture
