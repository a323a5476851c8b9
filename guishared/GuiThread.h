// The one way work reaches the GUI thread from a worker thread.
//
// Workers never touch a window. They hand what they want shown or done to
// the GUI thread with post() (returns at once; handed work runs in the order
// handed) or ask() (blocks the worker until the GUI thread has run it and
// returns its result, used for questions and for message boxes whose order
// matters). Both also work when called on the GUI thread itself: post()
// still queues, ask() runs at once.
#pragma once

#include <wx/app.h>
#include <wx/thread.h>

#include <functional>
#include <future>
#include <type_traits>
#include <utility>

namespace gui_thread {

// Queues work for the GUI thread's event loop.
inline void post(std::function<void()> work) { wxTheApp->CallAfter(std::move(work)); }

// Runs work on the GUI thread and waits for its result.
template <typename Fn>
auto ask(Fn work) -> decltype(work()) {
    using Result = decltype(work());
    if (wxThread::IsMain()) return work();
    std::promise<Result> answer;
    std::future<Result> result = answer.get_future();
    post([&answer, &work] {
        if constexpr (std::is_void_v<Result>) {
            work();
            answer.set_value();
        } else {
            answer.set_value(work());
        }
    });
    return result.get();
}

}  // namespace gui_thread
