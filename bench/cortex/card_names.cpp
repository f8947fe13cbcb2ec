// What the card's lookups pay for each character of a name: FatFs' upper-casing.
#include "bench/card_names_input.h"
#include "bench/cortex/count.h"

BENCH_CASE(CardNames, 2048) {
    uint32_t sum = 0;
    bench::count("card: upper-casing the names of a timer's save 32 times", bench::kNoBudget,
                 [&] { sum = bench::upper_case_card_names(); });
    if (sum == 0) bench::fail("the names were not upper-cased");
}
