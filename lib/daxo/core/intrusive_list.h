/// A doubly linked list through links that the elements carry, so that linking never allocates.
#pragma once

namespace daxo {

template <typename T>
struct ListLink {
    T* previous = nullptr;
    T* next = nullptr;
};

/// Does not own its elements. An element is on at most one list per link.
template <typename T, ListLink<T> T::*kLink>
class IntrusiveList {
public:
    struct Iterator {
        T* element;

        T& operator*() const { return *element; }
        void operator++() { element = (element->*kLink).next; }
        bool operator==(const Iterator&) const = default;
    };

    Iterator begin() const { return {front_}; }
    Iterator end() const { return {nullptr}; }

    bool empty() const { return front_ == nullptr; }
    T* front() const { return front_; }
    T* back() const { return back_; }

    /// For an element that is on this list or on none.
    bool contains(const T& element) const {
        return (element.*kLink).previous != nullptr || front_ == &element;
    }

    template <typename Predicate>
    T* find(Predicate matches) const {
        for (T& element : *this) {
            if (matches(element)) return &element;
        }
        return nullptr;
    }

    /// A null `position` inserts at the front.
    void insert_after(T* position, T& element) {
        T* next = next_of(position);
        element.*kLink = {position, next};
        next_of(position) = &element;
        previous_of(next) = &element;
    }

    void push_front(T& element) { insert_after(nullptr, element); }
    void push_back(T& element) { insert_after(back_, element); }

    /// Does nothing for an element that is on no list.
    void remove(T& element) {
        if (!contains(element)) return;
        const ListLink<T> link = element.*kLink;
        next_of(link.previous) = link.next;
        previous_of(link.next) = link.previous;
        element.*kLink = {};
    }

    /// Null when the list is empty.
    T* pop_front() {
        T* element = front_;
        if (element) remove(*element);
        return element;
    }

private:
    T*& next_of(T* element) { return element ? (element->*kLink).next : front_; }
    T*& previous_of(T* element) { return element ? (element->*kLink).previous : back_; }

    T* front_ = nullptr;
    T* back_ = nullptr;
};

}  // namespace daxo
