#include "foreground/follow_policy.h"

#include <utility>

namespace tolvaren {

FollowPolicy::FollowPolicy(FollowTarget& target, Clock clock) : target_(target), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

void FollowPolicy::SetRules(AppRules rules) {
  if (rules == rules_) return;
  rules_ = std::move(rules);
  // The application in front is looked at again, under the new rules, from
  // the time it came in front.
  if (!foreground_.Known()) return;
  const auto since = since_;
  Arrived();
  since_ = since;
}

void FollowPolicy::ForegroundChanged(const ForegroundApp& app) {
  if (app == foreground_) return;
  foreground_ = app;
  Arrived();
}

void FollowPolicy::Arrived() {
  since_ = clock_();
  profileOnArrival_ = target_.ActiveProfile();
  wanted_ = rules_.Choose(foreground_);
  settled_ = !wanted_;
}

void FollowPolicy::Check() {
  if (settled_ || clock_() - since_ < kDwell) return;
  const int active = target_.ActiveProfile();
  // No keyboard (or not yet read): wait for it.
  if (active < 0) return;
  if (profileOnArrival_ < 0) profileOnArrival_ = active;
  if (ownSwitch_ && *ownSwitch_ == active) {
    profileOnArrival_ = active;
    ownSwitch_.reset();
  }
  if (active != profileOnArrival_) {
    // Switched by hand meanwhile: that stands.
    settled_ = true;
    return;
  }
  if (active == wanted_->profile) {
    settled_ = true;
    inForce_ = wanted_;
    return;
  }
  if (target_.SwitchMustWait()) return;
  // Settled before the switch: the target may report back (and call Check) from inside it.
  settled_ = true;
  const RuleChoice chosen = *wanted_;
  if (target_.SwitchTo(chosen.profile)) {
    inForce_ = chosen;
    ownSwitch_ = chosen.profile;
  }
}

std::optional<std::chrono::steady_clock::time_point> FollowPolicy::Deadline() const {
  if (settled_) return std::nullopt;
  return since_ + kDwell;
}

std::optional<RuleChoice> FollowPolicy::InForce() const {
  if (inForce_ && target_.ActiveProfile() == inForce_->profile) return inForce_;
  return std::nullopt;
}

}  // namespace tolvaren
