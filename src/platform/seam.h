#pragma once
// The one way a test answers what the program would ask a user in a modal
// box or dialog: it queues the next answer and reads back every showing.
// With no answer queued the real box or dialog is shown, unless a handler
// for unscripted showings is set: that one is called instead, and the
// showing gets the fallback answer rather than waiting for a user.
#include <deque>
#include <functional>
#include <utility>
#include <vector>

template <class Showing, class Answer>
class Seam {
public:
  void QueueAnswer(Answer answer) { answers_.push_back(std::move(answer)); }
  // Queued answers not taken yet.
  int Pending() const { return static_cast<int>(answers_.size()); }
  // Every showing since the last Clear, answered or real, oldest first.
  const std::vector<Showing>& Shown() const { return shown_; }
  void Clear() {
    shown_.clear();
    answers_.clear();
  }
  // An empty handler (the default) lets unscripted showings be real.
  void SetUnscripted(std::function<void(const Showing&)> handler) { unscripted_ = std::move(handler); }

  // Records `showing` and answers it: the queued answer, else the fallback
  // after the unscripted handler, else what real() gives.
  template <class Real>
  Answer Show(const Showing& showing, Answer fallback, Real real) {
    shown_.push_back(showing);
    if (answers_.empty()) {
      if (!unscripted_) return real();
      unscripted_(showing);
      return fallback;
    }
    const Answer answer = answers_.front();
    answers_.pop_front();
    return answer;
  }

private:
  std::deque<Answer> answers_;
  std::vector<Showing> shown_;
  std::function<void(const Showing&)> unscripted_;
};
