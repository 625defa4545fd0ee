#pragma once
// When the keyboard's profile follows the application in front.
//
// An application that stays in front for kDwell gets the profile its rule
// names, unless
//   * the profile is already the active one: nothing is written (focus
//     changes must not wear the keyboard's memory);
//   * changes not yet sent are held (or the key editor is open): it waits,
//     and switches once they are sent or given up (Check() again then);
//   * the profile was switched by hand (button, keyboard key, command line)
//     since the application came in front: that switch stands until another
//     application comes in front.
// Each application in front is switched for at most once; a change of the
// rules looks at it again, counting its time in front from its arrival.
// Time comes from the injected clock, and the caller calls Check() at
// Deadline() and whenever what FollowTarget reports may have changed.
#include <chrono>
#include <functional>
#include <optional>

#include "foreground/app_rules.h"

namespace tolvaren {

// What the policy switches, and what it needs to know of it.
class FollowTarget {
 public:
  virtual ~FollowTarget() = default;
  // The keyboard's active profile (0..2), -1 while unknown.
  virtual int ActiveProfile() const = 0;
  // True while a switch now would have to ask about changes not yet sent.
  virtual bool SwitchMustWait() const = 0;
  // Switches without asking; false when refused.
  virtual bool SwitchTo(int profile) = 0;
};

class FollowPolicy {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds kDwell{1000};

  // The clock defaults to std::chrono::steady_clock.
  explicit FollowPolicy(FollowTarget& target, Clock clock = {});

  void SetRules(AppRules rules);
  const AppRules& Rules() const { return rules_; }
  // The desktop reported the application in front (the same one again changes nothing).
  void ForegroundChanged(const ForegroundApp& app);
  // Switches when the time has come and nothing stands in the way.
  void Check();
  // When Check() has something to do by the clock alone; nothing when only
  // a change of the target can make it act.
  std::optional<std::chrono::steady_clock::time_point> Deadline() const;

  const ForegroundApp& Foreground() const { return foreground_; }
  // What the rules ask for the application in front.
  const std::optional<RuleChoice>& Wanted() const { return wanted_; }
  // The choice the keyboard's profile follows now: the one last switched to
  // or found already active, while the profile is still that one.
  std::optional<RuleChoice> InForce() const;

 private:
  void Arrived();

  FollowTarget& target_;
  Clock clock_;
  AppRules rules_;
  ForegroundApp foreground_;
  std::optional<RuleChoice> wanted_;
  std::chrono::steady_clock::time_point since_{};
  int profileOnArrival_ = -1;
  bool settled_ = true;
  // A switch of ours not yet seen on the keyboard: not one made by hand.
  std::optional<int> ownSwitch_;
  std::optional<RuleChoice> inForce_;
};

}  // namespace tolvaren
