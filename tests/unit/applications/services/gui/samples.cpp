/*
 * Copies the two sample animations from the VIEW_SAMPLES directory to the paths the views read,
 * and gathers the label texts of a widget tree for tests to compare.
 */
#include "tests/unit/applications/services/gui/samples.h"

#include <filesystem>
#include <fstream>

#include "tests/unit/harness/volumes.h"

namespace test {

void install_sample_animations() {
    for (const std::filesystem::path path : {kCounterAnim, kDotsAnim}) {
        std::ifstream file(VIEW_SAMPLES / path.filename(), std::ios::binary);
        write_file(path, std::string(std::istreambuf_iterator<char>(file), {}));
    }
}

std::string texts_in(lv_obj_t* obj) {
    // Ends the walk here, so visible labels below a hidden object are left out too.
    if (lv_obj_has_flag(obj, LV_OBJ_FLAG_HIDDEN)) return "";
    if (lv_obj_has_class(obj, &lv_label_class)) return lv_label_get_text(obj);

    std::string all;
    for (uint32_t i = 0; i < lv_obj_get_child_count(obj); ++i) {
        const std::string text = texts_in(lv_obj_get_child(obj, i));
        // An empty text adds no separator: "A", "" and "B" give "A|B".
        all += all.empty() || text.empty() ? text : "|" + text;
    }
    return all;
}

}  // namespace test
