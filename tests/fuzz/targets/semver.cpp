// Versions from manifests, update directories and the co-processor.
#include "lib/toolbox/semver.h"

#include <string>

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/string.h"

// Splits the input into two version texts, parses each through a different entry point, and checks
// that comparing them agrees in both directions and that the first survives printing and parsing
// again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t half = size / 2;
    const auto* text = reinterpret_cast<const char*>(data);
    SemVer first;
    SemVer second;
    const bool has_first = semver_parse_with_length(&first, text, half);
    // The input carries no terminator, so this half is copied into a string that adds one; a zero
    // byte inside it still ends the text early. Of 5 bytes, the first parse gets 2 and this one 3.
    const bool has_second = semver_parse(&second, std::string(text + half, size - half).c_str());
    if (has_first && has_second) {
        const SemVerOrdering one_way = semver_compare(&first, &second);
        const SemVerOrdering other_way = semver_compare(&second, &first);
        const bool equal = one_way == SemVerOrderingEqual;
        daxo_check(equal == (other_way == SemVerOrderingEqual));
        // Swapping the operands of an unequal pair must change the answer, or both versions would
        // rank above, or below, each other.
        daxo_check(equal || one_way != other_way);
    }
    if (has_first) {
        // What is printed reads back as the same version.
        DaxoString* printed = daxo_string_alloc();
        semver_to_string(&first, printed);
        SemVer again;
        daxo_check(semver_parse(&again, daxo_string_get_cstr(printed)));
        daxo_check(semver_compare(&first, &again) == SemVerOrderingEqual);
        daxo_string_free(printed);
    }
    return 0;
}
