/*
 * Keeps an ordered list of objects, of which at most one has the focus, and sends them events as
 * they lose or gain it. Each member's node points back to its group, so an object is in one group
 * at most; adding, removing and deleting keep list and pointer in step. The group does not own its
 * members.
 */
#include <algorithm>
#include <utility>

#include "lib/graphics/core/painting.h"
#include "lib/graphics/extensions.h"
#include "lib/graphics/tree/node.h"

struct _lv_group_t {
    std::vector<lv_obj_t*> members;
    lv_obj_t* focused = nullptr;
    bool wraps = true;

    /// The nearest member in that direction that can take the focus, the focused one aside.
    lv_obj_t* neighbour(int direction, bool wrap) const {
        const int count = int(members.size());
        // Without a focus the search comes in from outside: its first candidate is member 0 going
        // forward, the last member going back.
        int index = direction > 0 ? -1 : count;
        if (focused) index = int(std::ranges::find(members, focused) - members.begin());
        for (int tried = 0; tried < count; ++tried) {
            index += direction;
            if (!wrap && (index < 0 || index >= count)) break;
            // With 3 members, 3 becomes 0 and -1 becomes 2.
            index = (index + count) % count;
            lv_obj_t* member = members[index];
            if (member != focused && can_focus(member)) return member;
        }
        return nullptr;
    }

    /// The focused object, focused again, hears only LV_EVENT_FOCUSED.
    void focus(lv_obj_t* obj) {
        gfx::refuse_while_painting("focused");
        if (focused && focused != obj && !focused->node->deleting) {
            lv_obj_invalidate(focused);
            if (gfx::send_event<LV_EVENT_DEFOCUSED>(focused, nullptr) != LV_RESULT_OK) return;
        }
        // Set between the two events: a handler of LV_EVENT_DEFOCUSED still finds the old object,
        // one of LV_EVENT_FOCUSED the new one.
        focused = obj;
        if (!obj) return;
        lv_obj_invalidate(obj);
        gfx::send_event<LV_EVENT_FOCUSED>(obj, nullptr);
    }

    void step(int direction) {
        if (lv_obj_t* next = neighbour(direction, wraps)) focus(next);
    }

private:
    static bool can_focus(const lv_obj_t* obj) {
        if (obj->node->deleting || lv_obj_has_state(obj, LV_STATE_DISABLED)) return false;
        while (obj && !lv_obj_has_flag(obj, LV_OBJ_FLAG_HIDDEN)) obj = obj->parent;
        return obj == nullptr;
    }
};

lv_group_t* lv_group_create() {
    return new lv_group_t;
}

void lv_group_delete(lv_group_t* group) {
    // Comes first, so that the focused member hears of its loss while the group still exists.
    group->focus(nullptr);
    for (lv_obj_t* member : group->members) member->node->group = nullptr;
    delete group;
}

void lv_group_set_wrap(lv_group_t* group, bool wrap) {
    group->wraps = wrap;
}

void lv_group_add_obj(lv_group_t* group, lv_obj_t* obj) {
    // Adding a member again therefore moves it to the end.
    lv_group_remove_obj(obj);
    obj->node->group = group;
    group->members.push_back(obj);
    if (group->members.size() == 1) group->focus(obj);
}

void lv_group_remove_obj(lv_obj_t* obj) {
    lv_group_t* group = std::exchange(obj->node->group, nullptr);
    if (!group) return;
    // Done while `obj` is still in the list, as the search starts from its place. It wraps
    // whatever the group's setting, and asks for no focus at all if it finds nobody.
    if (group->focused == obj) group->focus(group->neighbour(-1, true));
    std::erase(group->members, obj);
}

void lv_group_focus_obj(lv_obj_t* obj) {
    if (obj && obj->node->group) obj->node->group->focus(obj);
}

void lv_group_focus_next(lv_group_t* group) {
    group->step(1);
}

void lv_group_focus_prev(lv_group_t* group) {
    group->step(-1);
}

lv_obj_t* lv_group_get_focused(const lv_group_t* group) {
    return group ? group->focused : nullptr;
}

uint32_t lv_group_get_obj_count(lv_group_t* group) {
    return group->members.size();
}

lv_obj_t* lv_group_get_obj_by_index(lv_group_t* group, uint32_t index) {
    return index < group->members.size() ? group->members[index] : nullptr;
}

lv_group_t* lv_obj_get_group(const lv_obj_t* obj) {
    return obj->node->group;
}
