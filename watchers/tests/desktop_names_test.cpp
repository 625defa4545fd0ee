// What the watchers read out of what the desktops send: sway's window events
// and tree, and X11's WM_CLASS.
#include <gtest/gtest.h>

#include <string>

#include "watchers/sway_ipc_watcher.h"
#include "watchers/x11_watcher.h"

namespace tolvaren {
namespace {

using Names = std::vector<std::string>;

// Names are compared in order: for an X11 window the instance comes before the class, whichever
// the JSON lists first. Truncated JSON and fields of the wrong type must give an empty list, not
// an exception.
TEST(SwayWindowEvent, Table) {
  struct Case {
    const char* name;
    const char* json;
    Names names;
  };
  const Case cases[] = {
      {"Wayland window", R"({"change":"focus","container":{"app_id":"foot","focused":true}})", {"foot"}},
      {"X11 window under sway",
       R"({"change":"focus","container":{"app_id":null,"window_properties":{"class":"Steam","instance":"steam"}}})",
       {"steam", "Steam"}},
      {"i3", R"({"change":"focus","container":{"window_properties":{"class":"XTerm","instance":"xterm","title":"t"}}})",
       {"xterm", "XTerm"}},
      {"not a focus change", R"({"change":"title","container":{"app_id":"foot"}})", {}},
      {"no container", R"({"change":"focus"})", {}},
      {"empty app id", R"({"change":"focus","container":{"app_id":""}})", {}},
      {"not JSON", R"({"change":"focus",)", {}},
      {"wrong types", R"({"change":"focus","container":{"app_id":7,"window_properties":[1]}})", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(FocusedAppOfWindowEvent(c.json).names, c.names) << c.name;
}

// The focused window is three levels below the root, in floating_nodes, behind two unfocused tiled
// windows, so the search has to go through both child lists.
TEST(SwayTree, TheFocusedWindowIsFoundAtAnyDepth) {
  const char* tree = R"({"focused":false,"nodes":[
      {"type":"output","focused":false,"nodes":[
        {"type":"workspace","focused":false,"nodes":[
          {"app_id":"one","focused":false},
          {"app_id":"two","focused":false,"nodes":[]}],
         "floating_nodes":[{"app_id":"floating","focused":true}]}]}]})";
  EXPECT_EQ(FocusedAppOfTree(tree).names, Names{"floating"});
  // A focused workspace is no window.
  EXPECT_EQ(FocusedAppOfTree(R"({"nodes":[{"type":"workspace","focused":true,"nodes":[]}]})").names, Names{});
  // Valid JSON, but an array at the top instead of an object.
  EXPECT_EQ(FocusedAppOfTree("[]").names, Names{});
}

// The sv literals keep the embedded zeros; a conversion from a plain C string would stop at the
// first one.
TEST(WmClass, Table) {
  using namespace std::string_view_literals;
  EXPECT_EQ(AppOfWmClass("xterm\0XTerm\0"sv).names, (Names{"XTerm", "xterm"}));
  // Without the final zero the last part still counts.
  EXPECT_EQ(AppOfWmClass("xterm\0XTerm"sv).names, (Names{"XTerm", "xterm"}));
  // The empty instance is dropped, which leaves one name and nothing to swap.
  EXPECT_EQ(AppOfWmClass("\0Steam\0"sv).names, (Names{"Steam"}));
  EXPECT_EQ(AppOfWmClass(""sv).names, Names{});
}

}  // namespace
}  // namespace tolvaren
