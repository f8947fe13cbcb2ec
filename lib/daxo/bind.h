/// A member function as callback plus context.
///
///     daxo::LoopTimer timer_{loop_, daxo::bind<&Doorbell::on_timeout>(this)};
///     daxo_hal_gpio_add_int_callback(&gpio_bell, daxo::thunk<&Doorbell::on_edge>, this);
#pragma once

#include <type_traits>
#include <utility>

namespace daxo {

namespace detail {

template <auto Method, typename Object>
struct Bound {
    Object* object;
};

template <auto Method>
struct Thunk;

template <typename Object, typename Result, typename... Args, Result (Object::*Method)(Args...)>
struct Thunk<Method> {
    static Result call(Args... args, void* context) {
        return (static_cast<Object*>(context)->*Method)(std::forward<Args>(args)...);
    }
};

template <typename Object, typename Result, typename... Args,
          Result (Object::*Method)(Args...) const>
struct Thunk<Method> {
    static Result call(Args... args, void* context) {
        return (static_cast<const Object*>(context)->*Method)(std::forward<Args>(args)...);
    }
};

}  // namespace detail

/// A plain function with `Method`'s parameters and, last, the object as its context.
template <auto Method>
inline constexpr auto thunk = &detail::Thunk<Method>::call;

/// `object->Method`, for any `Callback` whose arguments it accepts. A method without parameters
/// suits every callback.
template <auto Method, typename Object>
constexpr detail::Bound<Method, Object> bind(Object* object) {
    return {object};
}

template <typename Signature>
struct Callback;

/// A function and its context. Two words; owns and allocates nothing.
template <typename Result, typename... Args>
struct Callback<Result(Args...)> {
    using Function = Result (*)(Args..., void* context);

    constexpr Callback() = default;
    constexpr Callback(Function function, void* context) : function(function), context(context) {}

    template <auto Method, typename Object>
    constexpr Callback(detail::Bound<Method, Object> bound)
        : function(call<Method, Object>), context(bound.object) {}

    explicit operator bool() const { return function != nullptr; }
    Result operator()(Args... args) const { return function(std::forward<Args>(args)..., context); }

    Function function = nullptr;
    void* context = nullptr;

private:
    template <auto Method, typename Object>
    static Result call([[maybe_unused]] Args... args, void* context) {
        auto* object = static_cast<Object*>(context);
        if constexpr (std::is_invocable_v<decltype(Method), Object*, Args...>) {
            return (object->*Method)(std::forward<Args>(args)...);
        } else {
            return (object->*Method)();
        }
    }
};

}  // namespace daxo
